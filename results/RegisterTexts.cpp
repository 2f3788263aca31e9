#include "results/RegisterTexts.h"

#include "chip/ChipDictionary.h"

namespace results {
namespace {

// A flag of a status byte: the text for the bit set, and the text for it clear (null: none).
struct FlagText {
    U8 mask;
    const char* when_set;
    const char* when_clear;
};

// IRQ status register (0x0C), most significant bit first.
constexpr FlagText kIrqFlagTexts[] = {
    {0x80, "[End Of TX] ", nullptr},        {0x40, "[RX Start] ", nullptr},
    {0x20, "[1/3 < Fifo < 2/3] ", nullptr}, {0x10, "[CRC Error] ", nullptr},
    {0x08, "[Parity Error] ", nullptr},     {0x04, "[Byte Framing/EOF Error] ", nullptr},
    {0x02, "[Colltn Error] ", nullptr},     {0x01, "[No Response Time] ", nullptr},
};

// NFC target protocol register (0x19); bits 0-1 are the speed code, written after these.
constexpr FlagText kProtocolFlagTexts[] = {
    {0x80, "[RF Above Wakeup] ", nullptr},
    {0x40, "[RF Above Coll] ", nullptr},
    {0x20, "[RESERVED!] ", nullptr},
    {0x10, "[1rstCmd is Felica] ", "[1rstCmd is ISO14443A] "},
    {0x08, "[Passive Target@106 or Emulation] ", nullptr},
    {0x04, "[ISO14443B Emul] ", nullptr},
};

template <std::size_t N>
void AppendFlagTexts(std::string& description, const FlagText (&flags)[N], U8 value) {
    for (const FlagText& flag : flags) {
        const char* text = (value & flag.mask) != 0 ? flag.when_set : flag.when_clear;
        if (text != nullptr) description += text;
    }
}

}  // namespace

void FillDescription(std::string& description) {
    if (description.size() < kDescriptionColumn) description.resize(kDescriptionColumn, ' ');
}

void AppendFieldTexts(std::string& description, U8 reg, U8 value) {
    chip::ForEachFieldName(reg, value, [&description](const char* text) {
        description += '[';
        description += text;
        description += "] ";
    });
}

void AppendWriteText(std::string& description, U8 reg, const char* hex, U8 value) {
    description += chip::RegisterName(reg);
    description += '=';
    description += hex;
    description += "; ";
    AppendFieldTexts(description, reg, value);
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

void AppendIrqStatusText(std::string& description, U8 value) {
    description += "IRQStatus=";
    AppendFlagTexts(description, kIrqFlagTexts, value);
}

void AppendTargetProtocolText(std::string& description, U8 value) {
    description += "NFCTargetProtocol=";
    AppendFlagTexts(description, kProtocolFlagTexts, value);
    description += "[Speed=";
    description += chip::SpeedName(static_cast<U8>(value & 0x03));
    description += "] ";
}

}  // namespace results
