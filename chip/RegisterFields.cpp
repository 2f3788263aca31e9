// Bit fields of the registers whose values the transcript describes field by field, with a
// name for each field value (null: that value gets no text). The IRQ status (0x0C), NFC target
// protocol (0x19) and FIFO (0x1F) registers have texts of their own in the transcript and no
// list here.
#include <cstddef>

#include "chip/ChipDictionary.h"

namespace chip {
namespace {

// A field whose mask follows from its name array, so that every field value has an entry.
template <std::size_t N>
constexpr FieldDescriptor Field(U32 shift, const char* const (&names)[N]) {
    // One name would give mask 0, which the reader of the list takes for the end marker. A count
    // such as 3 would give mask 2, which skips a bit and never reaches index 1.
    static_assert(N >= 2 && (N & (N - 1)) == 0, "a field has 2^width names");
    // With 2^width names, N - 1 is a run of width one bits: 2 names give mask 1, 8 give 7, 32 give
    // 31. Only a pointer to the names is kept, so the array has to outlive the descriptor, as the
    // namespace-scope arrays here do.
    return {shift, U32{N - 1}, names};
}

// ForEachFieldName has no count to go by and stops at mask 0. A list without this entry would be
// read past its end.
constexpr FieldDescriptor kEnd{0, 0, nullptr};

// 0x00 Chip Status Control
constexpr const char* kSupply[] = {"3V Oper", "5V Oper"};
// In the two-name arrays the first text is for a clear bit and the second for a set bit; swapping
// them inverts the meaning.
constexpr const char* kReceiverStart[] = {"Receiv Auto-enable", "Receiv activtd by field"};
constexpr const char* kAgc[] = {"AGC Off", "AGC On"};
constexpr const char* kRxInput[] = {"Main RX Input", "Aux RX Input"};
constexpr const char* kPower[] = {"Full power", "Half power"};
constexpr const char* kRfOut[] = {"RF out Not active", "RF out Active"};
constexpr const char* kDirectModeSelect[] = {"Direct mode 2", "Direct Mode 0|1"};
constexpr const char* kStandby[] = {"Active Mode", "Standby Mode"};

// Eight one-bit fields cover the whole byte and none has a null name, so any value yields eight
// texts. For 0x21, bits 0 and 5 give "5V Oper" and "RF out Active", and the other six fields give
// their first names.
constexpr FieldDescriptor kChipStatusControl[] = {
    Field(0, kSupply),           Field(1, kReceiverStart), Field(2, kAgc),
    Field(3, kRxInput),          Field(4, kPower),         Field(5, kRfOut),
    Field(6, kDirectModeSelect), Field(7, kStandby),       kEnd,
};

// 0x01 ISO Control
constexpr const char* kProtocol[] = {
    "ISO15693 low bit rate, 6.62 kbps, one subcarrier, 1 out of 4",
    "ISO15693 low bit rate, 6.62 kbps, one subcarrier, 1 out of 256",
    "ISO15693 high bit rate, 26.48 kbps, one subcarrier, 1 out of 4",
    "ISO15693 high bit rate, 26.48 kbps, one subcarrier, 1 out of 256",
    "ISO15693 low bit rate, 6.67 kbps, double subcarrier, 1 out of 4",
    "ISO15693 low bit rate, 6.67 kbps, double subcarrier, 1 out of 256",
    "ISO15693 high bit rate, 26.69 kbps, double subcarrier, 1 out of 4",
    "ISO15693 high bit rate, 26.69 kbps, double subcarrier, 1 out of 256",
    "ISO14443A RX bit rate, 106 kbps",
    "ISO14443A RX high bit rate, 212 kbps",
    "ISO14443A RX high bit rate, 424 kbps",
    "ISO14443A RX high bit rate, 848 kbps",
    "ISO14443B RX bit rate, 106 kbps",
    "ISO14443B RX high bit rate, 212 kbps",
    "ISO14443B RX high bit rate, 424 kbps",
    "ISO14443B RX high bit rate, 848 kbps",
    "RESERVED",  // 16
    "RESERVED",
    "RESERVED",
    "RESERVED",
    "RESERVED",  // 20
    "RESERVED",
    "RESERVED",
    "RESERVED",
    "RESERVED",
    "RESERVED",  // 25
    "FeliCa 212 kbps",
    "FeliCa 424 kbps",
    "RESERVED",  // 28
    "RESERVED",
    "RESERVED",
    "RESERVED",
};
constexpr const char* kRfidOrNfc[] = {"RFID Mode", "NFC or Card Emulation Mode"};
constexpr const char* kDirectMode[] = {"Direct Mode 0", "Direct Mode 1"};
// The sense is inverted: a set bit 7 means that the response carries no CRC.
constexpr const char* kRxCrc[] = {"RX CRC (CRC is present in the response)",
                                  "No RX CRC (CRC is not present in the response)"};

// The protocol takes bits 0-4, hence its 32 names, and the other fields start at bit 5. For 0x88
// the low five bits are 8, "ISO14443A RX bit rate, 106 kbps"; bits 5 and 6 are clear, giving "RFID
// Mode" and "Direct Mode 0"; bit 7 is set, giving the "No RX CRC" text.
constexpr FieldDescriptor kIsoControl[] = {
    Field(0, kProtocol), Field(5, kRfidOrNfc), Field(6, kDirectMode), Field(7, kRxCrc), kEnd,
};

// 0x02 ISO14443B TX options
constexpr const char* kLayer4[] = {"Not Layer 4 compliant", "ISO14443A Layer 4 compliant"};
constexpr const char* kEgt[] = {"EGT after last byte is omitted", "EGT after each byte"};
constexpr const char* kSofLow[] = {"SOF->0 length 10 etu", "SOF->0 length 11 etu"};
constexpr const char* kSofHigh[] = {"SOF->0 length 02 etu", "SOF->0 length 03 etu"};
constexpr const char* kEof[] = {"EOF->0 length 10 etu", "EOF->0 length 11 etu"};
// The index is the number of etu in the text, so the order must stay ascending.
constexpr const char* kTxSpace[] = {
    "ISO14443B TX space 0 etu", "ISO14443B TX space 1 etu", "ISO14443B TX space 2 etu",
    "ISO14443B TX space 3 etu", "ISO14443B TX space 4 etu", "ISO14443B TX space 5 etu",
    "ISO14443B TX space 6 etu", "ISO14443B TX space 7 etu",
};

// The first five fields are single bits and the TX space fills bits 5-7. For 0xA4, bit 2 gives
// "SOF->0 length 11 etu" and the top three bits, 101, give "ISO14443B TX space 5 etu"; the four
// clear bits give their first names, six texts in all.
constexpr FieldDescriptor kIso14443BTxOptions[] = {
    Field(0, kLayer4),  Field(1, kEgt), Field(2, kSofLow), Field(3, kSofHigh), Field(4, kEof),
    Field(5, kTxSpace), kEnd,
};

// 0x03 ISO14443A high bit rate options; bits 0-2 are not described.
constexpr const char* kRxParity[] = {nullptr, "parity odd except last byte which is even for RX"};
// The null makes a clear bit silent: the transcript mentions this option only when it is on.
constexpr const char* kTxParity[] = {nullptr, "parity odd except last byte which is even for TX"};
constexpr const char* kTxBitRate[] = {"TX bit rate 106kbps", "TX bit rate 106kbps",
                                      "TX bit rate 212kbps", "TX bit rate 424kbps"};
constexpr const char* kTxRateDiffers[] = {nullptr, "TX bit rate different than RX bit rate enable"};

// The list starts at bit 3, so 0x07 reads just like 0x00. The bit rate in bits 5-6 has a name for
// each code, so at least one text comes out whatever the value.
constexpr FieldDescriptor kIso14443AOptions[] = {
    Field(3, kRxParity), Field(4, kTxParity), Field(5, kTxBitRate), Field(7, kTxRateDiffers), kEnd,
};

// 0x09 Modulator and SYS_CLK control
constexpr const char* kModulation[] = {"ASK 10%", "OOK 100%", "ASK 7%",  "ASK 8.5%",
                                       "ASK 13%", "ASK 16%",  "ASK 22%", "ASK 30%"};
constexpr const char* kAskOokPin[] = {nullptr, "Pin 12 (ASK/OOK) as analog output"};
// A two-bit field in bits 4-5, so the next field in the list starts at bit 6.
constexpr const char* kSysClk[] = {"SYS_CLK disabled", "SYS_CLK 3.39/6.78MHz",
                                   "SYS_CLK 6.78/13.56MHz", "SYS_CLK 13.56/27.12MHz"};
constexpr const char* kExternalModulation[] = {
    nullptr, "Enables external selection of ASK or OOK modulation"};
constexpr const char* kCrystal[] = {nullptr, "Enables 27.12-MHz crystal"};

// The modulation names follow the code in bits 0-2, not the depth, and must not be sorted. For
// 0x91 the code is 1, "OOK 100%"; bits 4-5 are 1, "SYS_CLK 3.39/6.78MHz"; bit 7 adds the crystal
// text; bits 3 and 6 are clear and add nothing.
constexpr FieldDescriptor kModulatorControl[] = {
    Field(0, kModulation),         Field(3, kAskOokPin), Field(4, kSysClk),
    Field(6, kExternalModulation), Field(7, kCrystal),   kEnd,
};

// 0x0A RX Special Setting
constexpr const char* kAgcTime[] = {"AGC 8 subcarrier pulses", "AGC action is not limited in time"};
constexpr const char* kAgcLevel[] = {"AGC activation level change:5x",
                                     "AGC activation level change:3x"};
// Bits 2-3 count in steps of 5 dB, so code 3 reads 15 dB.
constexpr const char* kGainReduction[] = {"Gain reduction 0 dB", "Gain reduction for 5 dB",
                                          "Gain reduction for 10 dB", "Gain reduction for 15 dB"};
// The four bandpass choices are separate bits, not codes of one field, so several of their texts
// can appear for one value.
constexpr const char* kBandpass100k[] = {nullptr,
                                         "Bandpass 100 kHz to 1.5 MHz (Gain reduced for 18 dB)"};
constexpr const char* kBandpass450k[] = {nullptr, "Bandpass 450 kHz to 1.5 MHz"};
constexpr const char* kBandpass200k[] = {nullptr, "Bandpass 200 kHz to 900 kHz"};
constexpr const char* kBandpass110k[] = {nullptr, "Bandpass 110 kHz to 570 kHz"};

// The first three fields always give a text, the bandpass bits only when set. For 0x4C the texts
// are "AGC 8 subcarrier pulses", the 5x level change, "Gain reduction for 15 dB" (bits 2-3 are 3)
// and, from bit 6, "Bandpass 200 kHz to 900 kHz".
constexpr FieldDescriptor kRxSpecialSetting[] = {
    Field(0, kAgcTime),       Field(1, kAgcLevel),
    Field(2, kGainReduction), Field(4, kBandpass100k),
    Field(5, kBandpass450k),  Field(6, kBandpass200k),
    Field(7, kBandpass110k),  kEnd,
};

// 0x0D Collision position and interrupt mask register
constexpr const char* kNoResponseIrq[] = {nullptr, "Enables no-response interrupt"};
constexpr const char* kCollisionIrq[] = {nullptr, "Interrupt enable for collision error"};
constexpr const char* kFramingParityIrq[] = {nullptr, "Interrupt enable for Framing error or EOF",
                                             nullptr, "Interrupt enable for Parity"};
constexpr const char* kCrcIrq[] = {nullptr, "Interrupt enable for CRC"};
constexpr const char* kFifoIrq[] = {nullptr, "Interrupt enable for FIFO"};
// Code 0 is silent, which shifts the numbering by one: code 1 in bits 6-7 reads "CollisionBit 0"
// and code 3 reads "CollisionBit 2".
constexpr const char* kCollisionBit[] = {nullptr, "CollisionBit 0", "CollisionBit 1",
                                         "CollisionBit 2"};

// Value 0 is null in all six fields, so 0x00 yields no text at all and a caller must cope with an
// empty list. For 0x21, bits 0 and 5 give the no-response and FIFO interrupt texts.
constexpr FieldDescriptor kInterruptMask[] = {
    Field(0, kNoResponseIrq),
    Field(1, kCollisionIrq),
    Field(2, kFramingParityIrq),
    Field(4, kCrcIrq),
    Field(5, kFifoIrq),
    Field(6, kCollisionBit),
    kEnd,
};

// 0x10 Special Function Register
constexpr const char* kSubcarrierPulses[] = {"7 subcarrier pulses", "6 subcarrier pulses"};
// A clear bit selects the anticollision framing, so a value of 0 does not read as normal framing.
constexpr const char* kFraming[] = {"Anticollision framing (0x93, 0x95, 0x97)",
                                    "normal framing (no broken bytes)"};
constexpr const char* kReceiveMode[] = {"normal receive", "4-bit receive", nullptr,
                                        "Bit stream transmit for MIFARE at 106 kbps"};
constexpr const char* kNextSlot[] = {"Next slot command in ISO15693: 18.88 us",
                                     "Next slot command in ISO15693: 37.77 us"};
constexpr const char* kParityCheck[] = {nullptr, "Disables parity checking for ISO14443A"};

// Bits 6-7 have no field, so 0xC0 reads like 0x00: "7 subcarrier pulses", the anticollision
// framing, "normal receive" and the 18.88 us slot. Parity checking is mentioned only when bit 5
// disables it.
constexpr FieldDescriptor kSpecialFunction[] = {
    Field(0, kSubcarrierPulses), Field(1, kFraming),     Field(2, kReceiveMode),
    Field(4, kNextSlot),         Field(5, kParityCheck), kEnd,
};

}  // namespace

// The position is the register address, so the null entries in between must stay. The entries
// after the last one written are zero-initialised to null, and ForEachFieldName returns at once on
// null. The extern declaration in the header gives this constexpr array external linkage; without
// it the array would be local to this source and the lookups elsewhere would not link.
constexpr const FieldDescriptor* RegisterFields[kRegisterCount] = {
    kChipStatusControl,   // 0x00
    kIsoControl,          // 0x01
    kIso14443BTxOptions,  // 0x02
    kIso14443AOptions,    // 0x03
    nullptr,              // 0x04
    nullptr,              // 0x05
    nullptr,              // 0x06
    nullptr,              // 0x07
    nullptr,              // 0x08
    kModulatorControl,    // 0x09
    kRxSpecialSetting,    // 0x0A
    nullptr,              // 0x0B
    nullptr,              // 0x0C
    kInterruptMask,       // 0x0D
    nullptr,              // 0x0E
    nullptr,              // 0x0F
    kSpecialFunction,     // 0x10
    nullptr,              // 0x11 .. 0x1F
};

}  // namespace chip
