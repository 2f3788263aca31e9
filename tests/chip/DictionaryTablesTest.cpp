// Every text of the dictionary's tables against an independent transcription of the chip's
// register map (dictionary_texts.tsv), so that a typo in either shows up here.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "chip/ChipDictionary.h"

namespace {

// One field of a register: its position, its mask before shifting, and its texts indexed by field
// value. An empty optional marks a value that has no text.
struct ExpectedField {
    U32 shift = 0;
    U32 mask = 0;
    std::vector<std::optional<std::string>> names;
};

// The inner vector of fields keeps file order because FieldListsMatchTheRegisterMap compares it
// position by position with the dictionary's list. The other tables are looked up by index, so the
// order of their rows does not matter.
struct ExpectedTexts {
    std::map<unsigned, std::string> commands;
    std::map<unsigned, std::string> registers;
    std::map<unsigned, std::string> speeds;
    std::map<unsigned, std::vector<ExpectedField>> fields;  // in file order
};

// The bare word nothing stands for a missing text and gives an empty optional; any other text must
// be in double quotes, which are stripped. The check is an EXPECT because a fatal ASSERT can only
// be used in a function returning void.
std::optional<std::string> Unquote(const std::string& text) {
    if (text == "nothing") return std::nullopt;
    EXPECT_TRUE(text.size() >= 2 && text.front() == '"' && text.back() == '"') << text;
    return text.substr(1, text.size() - 2);
}

// Base 0 lets the prefix choose the radix, so 0x10 reads as 16 and 10 as ten. Text without a
// leading number makes std::stoul throw.
unsigned Number(const std::string& text) {
    return static_cast<unsigned>(std::stoul(text, nullptr, 0));
}

// Fills an out parameter and returns void so that ASSERT can be used here. A failed ASSERT stops
// the loading at that row, leaving the tables filled only up to it.
void LoadExpected(ExpectedTexts& expected) {
    std::ifstream in(QUOBE_SOURCE_DIR "/tests/chip/dictionary_texts.tsv");
    EXPECT_TRUE(in.is_open());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::stringstream row(line);
        for (std::string col; std::getline(row, col, '\t');) cols.push_back(col);
        const std::string& kind = cols.at(0);
        if (kind == "field") {
            ASSERT_EQ(cols.size(), 6u) << line;
            auto& list = expected.fields[Number(cols[1])];
            const U32 shift = Number(cols[2]);
            const U32 mask = Number(cols[3]);
            // A change of shift starts a new field, so the rows of one field must stand together
            // in the file. The mask is repeated on each row and must agree with the first.
            if (list.empty() || list.back().shift != shift) list.push_back({shift, mask, {}});
            ASSERT_EQ(list.back().mask, mask) << line;
            // The value column must equal the number of names stored so far, so values run 0, 1, 2
            // without gaps. The third row of a field, for example, must carry value 2, and the
            // vector index then is the field value.
            ASSERT_EQ(list.back().names.size(), Number(cols[4])) << line;
            list.back().names.push_back(Unquote(cols[5]));
            continue;
        }
        ASSERT_EQ(cols.size(), 3u) << line;
        ASSERT_TRUE(kind == "command" || kind == "register" || kind == "speed") << line;
        auto& table = kind == "command"    ? expected.commands
                      : kind == "register" ? expected.registers
                                           : expected.speeds;
        const std::optional<std::string> text = Unquote(cols[2]);
        // Only field rows may say nothing; a command, register or speed must have a text.
        ASSERT_TRUE(text.has_value()) << line;
        table[Number(cols[1])] = *text;
    }
}

const ExpectedTexts& Expected() {
    // The static is initialised on the first call, so the file is read once per process. Loading
    // failures are therefore reported in whichever test calls this first.
    static const ExpectedTexts expected = [] {
        ExpectedTexts loaded;
        LoadExpected(loaded);
        return loaded;
    }();
    return expected;
}

// Checks the table and its lookup against the expected texts.
void ExpectTable(const char* const* table, std::size_t size, const char* (*lookup)(U8),
                 const std::map<unsigned, std::string>& expected) {
    // Map keys are unique, so equal sizes together with every index below size mean that each
    // table entry is compared once, with none left over.
    ASSERT_EQ(expected.size(), size);
    for (const auto& [index, text] : expected) {
        ASSERT_LT(index, size);
        EXPECT_STREQ(table[index], text.c_str()) << "index " << index;
        EXPECT_STREQ(lookup(static_cast<U8>(index)), text.c_str()) << "index " << index;
    }
}

TEST(DictionaryTables, CommandNamesMatchTheRegisterMap) {
    ExpectTable(chip::CommandNames, std::size(chip::CommandNames), chip::CommandName,
                Expected().commands);
}

TEST(DictionaryTables, RegisterNamesMatchTheRegisterMap) {
    ExpectTable(chip::RegisterNames, std::size(chip::RegisterNames), chip::RegisterName,
                Expected().registers);
}

TEST(DictionaryTables, SpeedNamesMatchTheRegisterMap) {
    ExpectTable(chip::SpeedNames, std::size(chip::SpeedNames), chip::SpeedName, Expected().speeds);
}

TEST(DictionaryTables, FieldListsMatchTheRegisterMap) {
    for (unsigned reg = 0; reg < chip::kRegisterCount; ++reg) {
        SCOPED_TRACE("register " + std::to_string(reg));
        const chip::FieldDescriptor* list = chip::RegisterFields[reg];
        const auto it = Expected().fields.find(reg);
        // A register with no rows in the file must have a null list, not a list holding just the
        // terminator.
        if (it == Expected().fields.end()) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        std::size_t n = 0;
        for (const ExpectedField& field : it->second) {
            SCOPED_TRACE("field at bit " + std::to_string(field.shift));
            // If the dictionary's list is too short, its terminator turns up here. The assertions
            // on shift and mask then end the test before n moves past it, given a non-zero
            // expected mask.
            const chip::FieldDescriptor& actual = list[n++];
            ASSERT_EQ(actual.shift, field.shift);
            ASSERT_EQ(actual.mask, field.mask);
            ASSERT_NE(actual.names, nullptr);
            for (std::size_t v = 0; v < field.names.size(); ++v) {
                if (field.names[v]) {
                    EXPECT_STREQ(actual.names[v], field.names[v]->c_str()) << "value " << v;
                } else {
                    // A value without a text must be a null pointer; an empty string would fail.
                    EXPECT_EQ(actual.names[v], nullptr) << "value " << v;
                }
            }
        }
        // After the expected fields comes the all-zero terminator. A surplus field in the
        // dictionary would show up here.
        const chip::FieldDescriptor& end = list[n];
        EXPECT_EQ(end.shift, 0u);
        EXPECT_EQ(end.mask, 0u);
        EXPECT_EQ(end.names, nullptr);
    }
}

// A field must lie inside the register's byte, or the walk would read names that are not
// there for some values.
TEST(DictionaryTables, FieldsLieInsideTheByteInAscendingOrder) {
    for (unsigned reg = 0; reg < chip::kRegisterCount; ++reg) {
        const chip::FieldDescriptor* field = chip::RegisterFields[reg];
        if (field == nullptr) continue;
        // The loop below stops at a zero mask, so an empty list would otherwise pass with nothing
        // checked.
        ASSERT_NE(field->mask, 0u) << "register " << reg << " has an empty list";
        U32 next_free_bit = 0;
        for (; field->mask != 0; ++field) {
            EXPECT_GE(field->shift, next_free_bit) << "register " << reg;
            // Mask 3 at shift 6 gives 0xC0 and fits; at shift 7 it gives 0x180 and fails.
            EXPECT_LE(field->mask << field->shift, 0xFFu) << "register " << reg;
            // First bit above this field: shift 2 with mask 3 gives 2 + 2 = 4. A next field
            // starting at bit 3 would overlap and fail the check above.
            next_free_bit = field->shift + static_cast<U32>(std::bit_width(field->mask));
        }
    }
}

}  // namespace
