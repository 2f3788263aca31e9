// The constant vocabulary of the NFC/RFID reader chip that the register transcript speaks:
// names of its 5-bit command codes, of its 32 registers, of the 2-bit speed code of the NFC
// target protocol register, of the bit fields of eight registers' values, of the flags of the
// IRQ status and NFC target protocol registers, and the addresses of the registers that the
// transcript reads with texts of their own.
//
// Everything lives in namespace `chip`. The tables are read-only data (no initialisation, no
// lock, any thread); the lookups mask their argument to its width, so every input is valid:
//
//   chip::CommandName(0x0F)  -> "Reset"          chip::CommandName(0x1B) -> "UNKNOWN"
//   chip::RegisterName(0x0C) -> "IRQ status"     chip::SpeedName(2)      -> "212kb"
//   chip::ForEachFieldName(0x01, 0x21, f) calls f four times, in ascending bit position:
//     "ISO15693 low bit rate, 6.62 kbps, one subcarrier, 1 out of 256"
//     "NFC or Card Emulation Mode"
//     "Direct Mode 0"
//     "RX CRC (CRC is present in the response)"
//   chip::ForEachFieldName(0x04, v, f) never calls f (register 0x04 has no named fields).
//   chip::ForEachIrqFlagName(0x90, f) calls f with "End Of TX", then "CRC Error".
//   chip::ForEachTargetProtocolFlagName(0x00, f) calls f once, with "1rstCmd is ISO14443A".
#pragma once

#include <cstddef>

#include "host/types/AnalyzerTypes.h"

namespace chip {

inline constexpr std::size_t kCommandNameCount = 27;  // codes 0x00..0x1A
inline constexpr std::size_t kRegisterCount = 32;     // addresses 0x00..0x1F
inline constexpr std::size_t kSpeedNameCount = 4;     // 2-bit speed code
inline constexpr std::size_t kIrqFlagCount = 8;
inline constexpr std::size_t kTargetProtocolFlagCount = 6;  // bits 2-7; bits 0-1: speed code

// Registers whose values have texts of their own in the transcript rather than field lists.
inline constexpr U8 kIrqStatusRegister = 0x0C;
inline constexpr U8 kTargetProtocolRegister = 0x19;
inline constexpr U8 kFifoRegister = 0x1F;  // FIFO I/O, the last address

// One bit field of a register value: the field's value is (value >> shift) & mask, and
// names[field value] is its text, or null when that value has no text. `names` holds
// mask + 1 entries. A descriptor with mask 0 (all words 0) closes a list.
struct FieldDescriptor {
    U32 shift;
    U32 mask;
    const char* const* names;
};

// One flag of a status register: its name when the bit is set, and when it is clear (null: no
// name).
struct FlagName {
    U8 mask;
    const char* when_set;
    const char* when_clear;
};

extern const char* const CommandNames[kCommandNameCount];
extern const char* const RegisterNames[kRegisterCount];
extern const char* const SpeedNames[kSpeedNameCount];
// Per register address: null, or the register's fields in ascending bit position followed by
// the end marker.
extern const FieldDescriptor* const RegisterFields[kRegisterCount];
// The flags of the IRQ status and of the NFC target protocol register, most significant first.
extern const FlagName IrqFlagNames[kIrqFlagCount];
extern const FlagName TargetProtocolFlagNames[kTargetProtocolFlagCount];

// Name of a command code (bits 0-4 of `code`); codes without a name give "UNKNOWN".
inline const char* CommandName(U8 code) {
    const unsigned c = code & 0x1Fu;
    return c < kCommandNameCount ? CommandNames[c] : "UNKNOWN";
}

// Name of a register (bits 0-4 of `address`).
inline const char* RegisterName(U8 address) {
    return RegisterNames[address & 0x1Fu];
}

// Name of a speed code: bits 0-1 of `code`, a value of the NFC target protocol register.
inline const char* SpeedName(U8 code) {
    return SpeedNames[code & 0x3u];
}

// Calls f(const char* text) for each named field value of `value` in register `reg` (bits 0-4),
// in ascending bit position, at most once per field. Fields whose value has no name are
// skipped. Allocates nothing.
template <class F>
void ForEachFieldName(U8 reg, U8 value, F&& f) {
    const FieldDescriptor* field = RegisterFields[reg & 0x1Fu];
    if (field == nullptr) return;
    for (; field->mask != 0; ++field) {
        const char* text = field->names[(U32{value} >> field->shift) & field->mask];
        if (text != nullptr) f(text);
    }
}

// Calls f(const char* text) for each named flag of `value` in a status register's flag table,
// in table order. Allocates nothing.
template <std::size_t N, class F>
void ForEachFlagName(const FlagName (&flags)[N], U8 value, F&& f) {
    for (const FlagName& flag : flags) {
        const char* text = (value & flag.mask) != 0 ? flag.when_set : flag.when_clear;
        if (text != nullptr) f(text);
    }
}

// The names of the set bits of an IRQ status value, bit 7 first; none for 0.
template <class F>
void ForEachIrqFlagName(U8 value, F&& f) {
    ForEachFlagName(IrqFlagNames, value, f);
}

// The flag names of an NFC target protocol value, bit 7 first: one per set bit of bits 7, 6,
// 5, 3 and 2, and always one for bit 4. The speed code (bits 0-1) is SpeedName's.
template <class F>
void ForEachTargetProtocolFlagName(U8 value, F&& f) {
    ForEachFlagName(TargetProtocolFlagNames, value, f);
}

}  // namespace chip
