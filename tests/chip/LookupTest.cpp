// Command, register and speed names as the transcript looks them up.
#include <gtest/gtest.h>

#include <string>

#include "chip/ChipDictionary.h"

namespace {

TEST(CommandName, CodesWithoutACommandReadUnknown) {
    // The gaps in the code range, including those above the last named code, must give a printable
    // text and not a null pointer.
    const U8 codes[] = {0x01, 0x02, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                        0x0D, 0x0E, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
    for (U8 code : codes) {
        EXPECT_STREQ(chip::CommandName(code), "UNKNOWN") << "code " << unsigned{code};
    }
}

TEST(CommandName, LastNamedCode) {
    EXPECT_STREQ(chip::CommandName(0x1A), "Receiver Gain Adjust");
}

// A command byte carries flags above the code; only bits 0-4 name the command.
TEST(CommandName, BitsAboveTheCodeAreIgnored) {
    // Masked with 0x1F, 0x8F becomes 0x0F, 0xFA becomes 0x1A, and 0xFF becomes 0x1F, which has no
    // command.
    EXPECT_STREQ(chip::CommandName(0x8F), "Reset");
    EXPECT_STREQ(chip::CommandName(0xFA), "Receiver Gain Adjust");
    EXPECT_STREQ(chip::CommandName(0xFF), "UNKNOWN");
}

TEST(RegisterName, SpecialFunctionRegistersShareOneName) {
    EXPECT_STREQ(chip::RegisterName(0x10), "Special Function Register, Preset 0x00");
    // Compares the characters, so the two entries need not share one pointer.
    EXPECT_STREQ(chip::RegisterName(0x11), chip::RegisterName(0x10));
}

TEST(RegisterName, ReservedRegister) {
    EXPECT_STREQ(chip::RegisterName(0x15), "RESERVED");
    EXPECT_STREQ(chip::RegisterName(0x15), chip::SpeedName(0));
}

TEST(RegisterName, OnlyTheAddressBitsCount) {
    // 0x2C & 0x1F is 0x0C, and 0xFF & 0x1F is 0x1F, the highest address.
    EXPECT_STREQ(chip::RegisterName(0x2C), "IRQ status");
    EXPECT_STREQ(chip::RegisterName(0xFF), "FIFO I/O register");
}

TEST(SpeedName, OnlyTheTwoLowBitsCount) {
    EXPECT_STREQ(chip::SpeedName(0x01), "106kb");
    // 0x1E ends in binary 10, so it reads as speed 2; 0xFF reads as 3.
    EXPECT_STREQ(chip::SpeedName(0x1E), "212kb");
    EXPECT_STREQ(chip::SpeedName(0xFF), "424kb");
}

}  // namespace
