// Names of the chip's 32 registers and of the speed code of its NFC target protocol register.
#include "chip/ChipDictionary.h"

namespace chip {

constexpr const char* RegisterNames[kRegisterCount] = {
    "Chip Status Control",                             // 0x00
    "ISO Control",                                     // 0x01
    "ISO14443B TX options",                            // 0x02
    "ISO14443A high bit rate options",                 // 0x03
    "TX timer setting, H-byte",                        // 0x04
    "TX timer setting, L-byte",                        // 0x05
    "TX pulse-length control",                         // 0x06
    "RX no response wait",                             // 0x07
    "RX wait time",                                    // 0x08
    "Modulator and SYS_CLK control",                   // 0x09
    "RX Special Setting",                              // 0x0A
    "Regulator and I/O control",                       // 0x0B
    "IRQ status",                                      // 0x0C
    "Collision position and interrupt mask register",  // 0x0D
    "Collision position",                              // 0x0E
    "RSSI levels and oscillator status",               // 0x0F
    "Special Function Register, Preset 0x00",          // 0x10
    "Special Function Register, Preset 0x00",          // 0x11
    "RAM_12",                                          // 0x12
    "RAM_13",                                          // 0x13
    "Adjustable FIFO IRQ Levels Register",             // 0x14
    "RESERVED",                                        // 0x15
    "NFC Low Field Detection Level",                   // 0x16
    "NFCID1 Number (up to 10 bytes wide)",             // 0x17
    "NFC Target Detection Level",                      // 0x18
    "NFC Target Protocol",                             // 0x19
    "Test Register_1A. Preset 0x00",                   // 0x1A
    "Test Register_1B. Preset 0x00",                   // 0x1B
    "FIFO status",                                     // 0x1C
    "TX length byte1",                                 // 0x1D
    "TX length byte2",                                 // 0x1E
    "FIFO I/O register",                               // 0x1F
};

// Bits 0-1 of the NFC target protocol register (0x19).
constexpr const char* SpeedNames[kSpeedNameCount] = {"RESERVED", "106kb", "212kb", "424kb"};

}  // namespace chip
