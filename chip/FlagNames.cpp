// Names of the flags of the two status registers that the transcript reads flag by flag: IRQ
// status (0x0C) and NFC target protocol (0x19), most significant bit first.
#include "chip/ChipDictionary.h"

namespace chip {

constexpr FlagName IrqFlagNames[kIrqFlagCount] = {
    {0x80, "End Of TX", nullptr},        {0x40, "RX Start", nullptr},
    {0x20, "1/3 < Fifo < 2/3", nullptr}, {0x10, "CRC Error", nullptr},
    {0x08, "Parity Error", nullptr},     {0x04, "Byte Framing/EOF Error", nullptr},
    {0x02, "Colltn Error", nullptr},     {0x01, "No Response Time", nullptr},
};

// Bits 0-1 are the speed code (SpeedNames), named apart.
constexpr FlagName TargetProtocolFlagNames[kTargetProtocolFlagCount] = {
    {0x80, "RF Above Wakeup", nullptr},
    {0x40, "RF Above Coll", nullptr},
    {0x20, "RESERVED!", nullptr},
    {0x10, "1rstCmd is Felica", "1rstCmd is ISO14443A"},
    {0x08, "Passive Target@106 or Emulation", nullptr},
    {0x04, "ISO14443B Emul", nullptr},
};

}  // namespace chip
