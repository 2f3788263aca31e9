// Base of an analyzer's settings record. The record registers its dialog controls, export
// options and lines with the host through this class; the host calls the three virtual
// operations to take over dialog values and to save and restore the settings string.
#pragma once

#include <string>
#include <vector>

#include "host/types/AnalyzerTypes.h"

class AnalyzerSettingInterface;

class AnalyzerSettings {
  public:
    AnalyzerSettings();
    virtual ~AnalyzerSettings();
    AnalyzerSettings(const AnalyzerSettings&) = delete;
    AnalyzerSettings& operator=(const AnalyzerSettings&) = delete;

    // Slot 1: takes the dialog's values over; false (with an error text) when refused.
    virtual bool ApplyInterfaceValues() = 0;
    // Slot 2: restores the record from a settings string.
    virtual void LoadSettingsString(const char* settings) = 0;
    // Slot 3: the settings string of the record.
    virtual const char* SaveSettingsString() = 0;

    // --- called by the plug-in ---
    // Lends a control to the host; the record keeps owning it.
    void AddInterface(AnalyzerSettingInterface* analyzer_setting_interface);
    void AddExportOption(U32 user_id, const char* menu_text);
    void AddExportExtension(U32 user_id, const char* extension_description, const char* extension);
    void ClearChannels();
    // The host keeps a reference to `channel`, the record's own member.
    void AddChannel(Channel& channel, const char* channel_label, bool is_used);
    void SetErrorText(const char* error_text);
    // Keeps a copy of `return_string` and returns the copy.
    const char* SetReturnString(const char* return_string);

    // --- host side ---
    struct ExportExtension {
        std::string description;
        std::string extension;
    };
    struct ExportOption {
        U32 user_id;
        std::string menu_text;
        std::vector<ExportExtension> extensions;
    };
    struct RegisteredChannel {
        const Channel* channel;
        std::string label;
        bool is_used;
    };
    const std::vector<AnalyzerSettingInterface*>& GetInterfaces() const { return mInterfaces; }
    const std::vector<ExportOption>& GetExportOptions() const { return mExportOptions; }
    const std::vector<RegisteredChannel>& GetChannels() const { return mChannels; }
    const std::string& GetErrorText() const { return mErrorText; }
    void ClearErrorText() { mErrorText.clear(); }
    // Counts the calls of SetErrorText, so the host can tell a new text from an old one.
    U32 GetErrorTextCount() const { return mErrorTextCount; }

  private:
    std::vector<AnalyzerSettingInterface*> mInterfaces;
    std::vector<ExportOption> mExportOptions;
    std::vector<RegisteredChannel> mChannels;
    std::string mErrorText;
    U32 mErrorTextCount = 0;
    std::string mReturnString;
};
