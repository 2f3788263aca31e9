// The settings string: the tag, the four channels and the five numbers, written and read
// through the host's archive.
//   defaults:  sQuobeSPIAnalyzer,c-,c-,c-,c-,0,8,0,0,0
#include <cstring>

#include "host/sdk/AnalyzerHelpers.h"
#include "host/sdk/SimpleArchive.h"
#include "settings/QuobeSPIAnalyzerSettings.h"
#include "settings/SettingsVocabulary.h"

namespace {

// Numbers are read as unsigned 32-bit values, also into the enumeration fields. An item
// that the archive cannot deliver leaves the field as it was.
template <typename Field>
void ReadNumber(SimpleArchive& archive, Field& field) {
    U32 value = static_cast<U32>(field);
    if (archive >> value) field = static_cast<Field>(value);
}

}  // namespace

const char* QuobeSPIAnalyzerSettings::SaveSettingsString() {
    SimpleArchive archive;
    archive << settings_tables::kSettingsTag;
    for (const settings_tables::SpiLine& line : settings_tables::kSpiLines)
        archive << this->*line.channel;
    archive << static_cast<S32>(shift_order);
    archive << bits_per_transfer;
    archive << static_cast<S32>(clock_inactive_level);
    archive << static_cast<S32>(data_valid_edge);
    archive << static_cast<S32>(enable_active_level);
    // The base keeps a copy that outlives the archive.
    return SetReturnString(archive.GetString());
}

void QuobeSPIAnalyzerSettings::LoadSettingsString(const char* settings) {
    SimpleArchive archive;
    archive.SetString(settings);

    // A string that yields no tag at all is as foreign as one with another tag.
    const char* tag = nullptr;
    const bool has_tag = archive >> tag;
    if (!has_tag || tag == nullptr || std::strcmp(tag, settings_tables::kSettingsTag) != 0) {
        AnalyzerHelpers::Assert(settings_tables::kForeignSettingsMessage);
    }

    // Values are stored without range checks; the decoder bounds the word width itself.
    for (const settings_tables::SpiLine& line : settings_tables::kSpiLines)
        archive >> this->*line.channel;
    ReadNumber(archive, shift_order);
    archive >> bits_per_transfer;
    ReadNumber(archive, clock_inactive_level);
    ReadNumber(archive, data_valid_edge);
    ReadNumber(archive, enable_active_level);

    RegisterChannels(true);
    UpdateInterfacesFromSettings();
}
