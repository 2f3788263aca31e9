// The field walk: which texts a register value yields, and in which order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/ChipDictionary.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gathers the texts in the order of the callbacks, so the tests can check order as well as
// content.
std::vector<std::string> Walk(U8 reg, U8 value) {
    std::vector<std::string> texts;
    chip::ForEachFieldName(reg, value, [&](const char* text) { texts.emplace_back(text); });
    return texts;
}

TEST(FieldWalk, IsoControlTextsComeInAscendingBitOrder) {
    // 0x21 sets only bits 0 and 5 yet yields four texts, so a field whose value is zero can have a
    // text too.
    EXPECT_THAT(Walk(0x01, 0x21),
                ElementsAre("ISO15693 low bit rate, 6.62 kbps, one subcarrier, 1 out of 256",
                            "NFC or Card Emulation Mode", "Direct Mode 0",
                            "RX CRC (CRC is present in the response)"));
}

TEST(FieldWalk, ChipStatusControlNamesEveryBitOfEveryValue) {
    // The counter is wider than U8, which would wrap from 0xFF to 0 and never end the loop.
    for (unsigned v = 0; v <= 0xFF; ++v) {
        EXPECT_EQ(Walk(0x00, static_cast<U8>(v)).size(), 8u) << "value " << v;
    }
    // All bits clear and all bits set together show both texts of each of the eight bits.
    EXPECT_THAT(Walk(0x00, 0x00),
                ElementsAre("3V Oper", "Receiv Auto-enable", "AGC Off", "Main RX Input",
                            "Full power", "RF out Not active", "Direct mode 2", "Active Mode"));
    EXPECT_THAT(Walk(0x00, 0xFF),
                ElementsAre("5V Oper", "Receiv activtd by field", "AGC On", "Aux RX Input",
                            "Half power", "RF out Active", "Direct Mode 0|1", "Standby Mode"));
}

// Bits 2-3 of the interrupt mask register name only the values 1 and 3.
TEST(FieldWalk, InterruptMaskNamesOnlyItsSetEnables) {
    EXPECT_THAT(Walk(0x0D, 0x00), IsEmpty());
    // 0x08 puts 2 in bits 2-3, which has no text; 0x04 puts 1 there and 0x0C puts 3.
    EXPECT_THAT(Walk(0x0D, 0x08), IsEmpty());
    EXPECT_THAT(Walk(0x0D, 0x04), ElementsAre("Interrupt enable for Framing error or EOF"));
    EXPECT_THAT(Walk(0x0D, 0x0C), ElementsAre("Interrupt enable for Parity"));
    // With every bit set, bits 2-3 hold 3 and give the parity text alone, not the framing text as
    // well.
    EXPECT_THAT(Walk(0x0D, 0xFF),
                ElementsAre("Enables no-response interrupt", "Interrupt enable for collision error",
                            "Interrupt enable for Parity", "Interrupt enable for CRC",
                            "Interrupt enable for FIFO", "CollisionBit 2"));
}

TEST(FieldWalk, SpecialFunctionReceiveModeTwoHasNoText) {
    // A value without a text is skipped and does not end the walk: the slot text still follows.
    // Setting bit 2 as well, in 0x0C, adds a text just before it.
    EXPECT_THAT(Walk(0x10, 0x08),
                ElementsAre("7 subcarrier pulses", "Anticollision framing (0x93, 0x95, 0x97)",
                            "Next slot command in ISO15693: 18.88 us"));
    EXPECT_THAT(Walk(0x10, 0x0C),
                ElementsAre("7 subcarrier pulses", "Anticollision framing (0x93, 0x95, 0x97)",
                            "Bit stream transmit for MIFARE at 106 kbps",
                            "Next slot command in ISO15693: 18.88 us"));
}

TEST(FieldWalk, Iso14443AOptionsIgnoreBitsZeroToTwo) {
    EXPECT_THAT(Walk(0x03, 0x00), ElementsAre("TX bit rate 106kbps"));
    // Bit 5 alone adds no text, so the result equals that for 0x00.
    EXPECT_THAT(Walk(0x03, 0x20), ElementsAre("TX bit rate 106kbps"));
    for (unsigned v = 0; v <= 0xFF; ++v) {
        // Masking with 0xF8 clears bits 0-2, so 0x27, for example, must read the same as 0x20.
        EXPECT_EQ(Walk(0x03, static_cast<U8>(v)), Walk(0x03, static_cast<U8>(v & 0xF8)))
            << "value " << v;
    }
    EXPECT_THAT(Walk(0x03, 0xFF), ElementsAre("parity odd except last byte which is even for RX",
                                              "parity odd except last byte which is even for TX",
                                              "TX bit rate 424kbps",
                                              "TX bit rate different than RX bit rate enable"));
}

TEST(FieldWalk, ModulatorDepthIsTheFirstText) {
    // The two values differ only in bit 0, which changes the first text and leaves the second
    // alone.
    EXPECT_THAT(Walk(0x09, 0x06), ElementsAre("ASK 22%", "SYS_CLK disabled"));
    EXPECT_THAT(Walk(0x09, 0x07), ElementsAre("ASK 30%", "SYS_CLK disabled"));
}

TEST(FieldWalk, RegistersWithoutFieldsYieldNothing) {
    // These are all the five-bit addresses except 0x00 to 0x03, 0x09, 0x0A, 0x0D and 0x10.
    const U8 registers[] = {0x04, 0x05, 0x06, 0x07, 0x08, 0x0B, 0x0C, 0x0E, 0x0F, 0x11, 0x12, 0x13,
                            0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
    for (U8 reg : registers) {
        for (unsigned v = 0; v <= 0xFF; ++v) {
            // The conversion to unsigned prints the register as a number; a U8 would be streamed
            // as a character.
            EXPECT_THAT(Walk(reg, static_cast<U8>(v)), IsEmpty())
                << "register " << unsigned{reg} << " value " << v;
        }
    }
}

// Only the five address bits choose the register.
TEST(FieldWalk, AddressBitsAboveFourAreIgnored) {
    // 0x21 & 0x1F is 0x01, and 0xE4 & 0x1F is 0x04, a register without fields, so the second pair
    // compares two empty lists.
    EXPECT_EQ(Walk(0x21, 0x21), Walk(0x01, 0x21));
    EXPECT_EQ(Walk(0xE4, 0x55), Walk(0x04, 0x55));
}

}  // namespace
