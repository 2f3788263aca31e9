/*
 * Collects what a settings record registers, in call order, for the host to read back. Texts are
 * copied, with null stored as empty, but controls and channels are kept as bare pointers and must
 * outlive their use through these lists.
 */
#include "host/sdk/AnalyzerSettings.h"

AnalyzerSettings::AnalyzerSettings() = default;

AnalyzerSettings::~AnalyzerSettings() = default;

void AnalyzerSettings::AddInterface(AnalyzerSettingInterface* analyzer_setting_interface) {
    mInterfaces.push_back(analyzer_setting_interface);
}

void AnalyzerSettings::AddExportOption(U32 user_id, const char* menu_text) {
    mExportOptions.push_back({user_id, menu_text ? menu_text : "", {}});
}

void AnalyzerSettings::AddExportExtension(U32 user_id, const char* extension_description,
                                          const char* extension) {
    // The option must have been added first: an unknown id drops the extension, and a repeated id
    // extends the earliest option.
    for (auto& option : mExportOptions) {
        if (option.user_id == user_id) {
            option.extensions.push_back(
                {extension_description ? extension_description : "", extension ? extension : ""});
            return;
        }
    }
}

void AnalyzerSettings::ClearChannels() {
    mChannels.clear();
}

void AnalyzerSettings::AddChannel(Channel& channel, const char* channel_label, bool is_used) {
    // Storing the address lets the host see later changes to the channel without a new
    // registration.
    mChannels.push_back({&channel, channel_label ? channel_label : "", is_used});
}

void AnalyzerSettings::SetErrorText(const char* error_text) {
    mErrorText = error_text ? error_text : "";
    ++mErrorTextCount;
}

const char* AnalyzerSettings::SetReturnString(const char* return_string) {
    // The returned pointer holds only until the next call replaces the string.
    mReturnString = return_string ? return_string : "";
    return mReturnString.c_str();
}
