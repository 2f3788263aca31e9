// The register texts of the transcript, built from the reader-chip dictionary's names.
#include "results/RegisterTexts.h"

#include "chip/ChipDictionary.h"

namespace results {
namespace {

// "[", text, "] ": how every named field and flag stands in a register text.
void AppendBracketed(std::string& description, const char* text) {
    description += '[';
    description += text;
    description += "] ";
}

}  // namespace

void FillDescription(std::string& description) {
    // Only lengthens: "ReadRegister(); " has 16 characters and gets 44 blanks. From the second
    // data byte of a continuous access on, the description is already past the column, and without
    // the size test resize would cut it.
    if (description.size() < kDescriptionColumn) description.resize(kDescriptionColumn, ' ');
}

void AppendFieldTexts(std::string& description, U8 reg, U8 value) {
    chip::ForEachFieldName(
        reg, value, [&description](const char* text) { AppendBracketed(description, text); });
}

// `hex` can show more than `value`: Transcript formats the word's low 32 bits but passes its low
// byte, so 0x14C gives "14C" with the field texts of 0x4C.
void AppendWriteText(std::string& description, U8 reg, const char* hex, U8 value) {
    description += chip::RegisterName(reg);
    description += '=';
    description += hex;
    description += "; ";
    AppendFieldTexts(description, reg, value);
    // Added even when no field is named; the text then ends in "; ; ".
    description += "; ";
}

void AppendReadText(std::string& description, U8 reg, const char* hex, U8 value) {
    description += chip::RegisterName(reg);
    description += '=';
    description += hex;
    description += ' ';
    AppendFieldTexts(description, reg, value);
    description += "; ";
}

// No "; " closes this text, so a continuous read's next register text follows directly.
void AppendIrqStatusText(std::string& description, U8 value) {
    description += "IRQStatus=";
    chip::ForEachIrqFlagName(
        value, [&description](const char* text) { AppendBracketed(description, text); });
}

void AppendTargetProtocolText(std::string& description, U8 value) {
    description += "NFCTargetProtocol=";
    chip::ForEachTargetProtocolFlagName(
        value, [&description](const char* text) { AppendBracketed(description, text); });
    // Outside the callback, so the speed appears even when no flag is named.
    description += "[Speed=";
    description += chip::SpeedName(value);
    description += "] ";
}

}  // namespace results
