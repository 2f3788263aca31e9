// Names of the chip's command codes 0x00..0x1A; codes without a command of their own read
// "UNKNOWN", like the codes above the table.
#include "chip/ChipDictionary.h"

namespace chip {

constexpr const char* CommandNames[kCommandNameCount] = {
    "Idle",                                             // 0x00
    "UNKNOWN",                                          // 0x01
    "UNKNOWN",                                          // 0x02
    "Software Initialization",                          // 0x03
    "Perform RF Collision Avoidance",                   // 0x04
    "Perform response RF Collision Avoidance",          // 0x05
    "Perform response RF Collision Avoidance (n = 0)",  // 0x06
    "UNKNOWN",                                          // 0x07
    "UNKNOWN",                                          // 0x08
    "UNKNOWN",                                          // 0x09
    "UNKNOWN",                                          // 0x0A
    "UNKNOWN",                                          // 0x0B
    "UNKNOWN",                                          // 0x0C
    "UNKNOWN",                                          // 0x0D
    "UNKNOWN",                                          // 0x0E
    "Reset",                                            // 0x0F
    "Transmission without CRC",                         // 0x10
    "Transmission with CRC",                            // 0x11
    "Delayed Transmission without CRC",                 // 0x12
    "Delayed Transmission with CRC",                    // 0x13
    "End of Frame/Transmit Next Time Slot",             // 0x14
    "Close Slot Sequence",                              // 0x15
    "Block Receiver",                                   // 0x16
    "Enable Receiver",                                  // 0x17
    "Test external RF (RSSI at RX input with TX on)",   // 0x18
    "Test internal RF (RSSI at RX input with TX off)",  // 0x19
    "Receiver Gain Adjust",                             // 0x1A
};

}  // namespace chip
