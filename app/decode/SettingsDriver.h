// Sets the analyzer's settings as a user of the dialog would: picks a line in each of the
// four line choosers (found by their titles) and an entry in each of the five number lists
// (bit order, word width, clock polarity, clock phase, enable polarity, in the order the
// plug-in registers them), then confirms with ApplyInterfaceValues. Or restores a settings
// string and checks that what it holds can be decoded.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/types/AnalyzerTypes.h"
#include "report/BusSetup.h"

namespace host {
struct ArchiveReading;
}

class AnalyzerSettings;
class AnalyzerSettingInterfaceChannel;
class AnalyzerSettingInterfaceNumberList;

namespace app {

// The user's picks. A chooser without a line is set to None; a list without a value is
// left as it is.
struct DialogChoice {
    std::optional<U32> mosi;
    std::optional<U32> miso;
    std::optional<U32> clock;
    std::optional<U32> enable;
    std::optional<S64> shift_order;
    std::optional<S64> bits_per_transfer;
    std::optional<S64> clock_inactive_level;
    std::optional<S64> data_valid_edge;
    std::optional<S64> enable_active_level;
};

// The lines that a loaded channel may name: indexes below `count`; `description` says
// why, for the error message ("the capture has 4 lines"); `name`, when given, the name of
// a line in messages.
struct LineRange {
    U32 count = 0;
    std::string description;
    std::function<std::string(U32)> name;
};

// The capture lines that the settings' channels name, each once in the order registered:
// what a decode with them reads.
std::vector<U32> LinesRead(const AnalyzerSettings& settings);

class SettingsDriver {
  public:
    // Finds the dialog's controls of the settings that the plug-in handed to the host; an
    // AppError when it handed none or its dialog lacks a control.
    explicit SettingsDriver(AnalyzerSettings* settings);
    explicit SettingsDriver(AnalyzerSettings& settings) : SettingsDriver(&settings) {}

    // Sets the controls and applies them. A refusal is a usage error with the plug-in's
    // error text and the lines concerned ("--clock and --mosi are both on line 4 (CLK).").
    void Apply(const DialogChoice& choice, const LineRange& lines = {});

    // Restores a settings string. A usage error (its message starting with `origin`) for a
    // string that is not the plug-in's, whose fields do not each read fully as their kind
    // or are too few or too many, that names no clock or no data line, a line outside
    // `lines`, a value that the dialog does not offer, or that the plug-in refuses.
    void Load(const std::string& text, const LineRange& lines, const std::string& origin);

    std::string Save();

    // Whether the plug-in registered a line with this label ("MOSI", ...) as in use.
    bool LineInUse(const std::string& label) const;
    // The lines and mode that the dialog holds now, for the host's figures of the decode.
    report::BusSetup Bus() const;
    // The word width that the controls hold, in bits.
    U32 BitsPerWord() const;
    // The label under which the plug-in registered `channel`, or "" when it did not.
    std::string LabelOf(const Channel& channel) const;

  private:
    void ApplyControls(const std::string& origin, const LineRange& lines);
    std::string RefusalDetail(const std::string& origin, const LineRange& lines) const;
    static void CheckFields(const host::ArchiveReading& reading, const std::string& origin);
    void CheckLoaded(const LineRange& lines, const std::string& origin) const;

    AnalyzerSettings& mSettings;
    std::array<AnalyzerSettingInterfaceChannel*, 4> mChoosers{};
    std::array<AnalyzerSettingInterfaceNumberList*, 5> mLists{};
};

}  // namespace app
