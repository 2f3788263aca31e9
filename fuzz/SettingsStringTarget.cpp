// A settings string as a user pastes it: loaded into a fresh analyzer, saved again (the
// saved form must load back to itself), then a decode of a small fixed capture with those
// settings on the real host layer, its texts and its export.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/DecodeChecks.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Targets.h"
#include "host/model/CaptureBuilder.h"
#include "host/run/Session.h"
#include "host/sdk/HostDiagnostics.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace fuzz {

namespace {

constexpr U32 kRate = 1'000'000;
constexpr U64 kHalfPeriod = 5;

struct Word {
    U8 mosi;
    U8 miso;
};

// Lines MOSI, MISO, CLK and CS (indexes 0 to 3), mode 0, CS active low, 8-bit words MSB
// first: reader-chip commands and register accesses, one packet per CS-active period.
std::shared_ptr<const host::Capture> MakeFixedCapture() {
    const std::vector<std::vector<Word>> packets = {
        {{0x83, 0x00}},
        {{0x00, 0x00}, {0x21, 0x00}},
        {{0x26, 0x00}, {0x20, 0x00}, {0x0E, 0x00}, {0x07, 0x00}},
        {{0x59, 0x00}, {0x00, 0x81}},
        {{0x7F, 0x00}, {0x00, 0x5A}, {0x00, 0x6B}},
    };
    std::vector<host::LineSpec> lines = {
        {"MOSI", BIT_LOW, {}}, {"MISO", BIT_LOW, {}}, {"CLK", BIT_LOW, {}}, {"CS", BIT_HIGH, {}}};
    BitState level[2] = {BIT_LOW, BIT_LOW};
    const auto set = [&](int line, BitState to, U64 at) {
        if (level[line] != to) lines[line].transitions.push_back(at);
        level[line] = to;
    };
    U64 t = 20;
    for (const auto& packet : packets) {
        lines[3].transitions.push_back(t);  // CS falls
        t += kHalfPeriod;
        for (const Word& w : packet) {
            for (int bit = 7; bit >= 0; --bit) {
                set(0, ((w.mosi >> bit) & 1) ? BIT_HIGH : BIT_LOW, t);
                set(1, ((w.miso >> bit) & 1) ? BIT_HIGH : BIT_LOW, t);
                lines[2].transitions.push_back(t + 1);  // rises: data valid
                lines[2].transitions.push_back(t + 1 + kHalfPeriod);
                t += 2 * kHalfPeriod;
            }
            t += kHalfPeriod;
        }
        lines[3].transitions.push_back(t);  // CS rises
        t += 4 * kHalfPeriod;
    }
    return host::MakeCapture(kRate, t + 10, lines);
}

// The enumeration fields are written as signed and read as unsigned 32-bit numbers, which
// agree below 2^31 (the dialog offers 0 and 1). A larger value (from a foreign string) is
// written as a negative number, which does not read back: the field keeps its default.
bool WritesReadableNumbers(const QuobeSPIAnalyzerSettings& s) {
    const auto readable = [](U32 value) { return value <= 0x7FFFFFFFu; };
    return readable(static_cast<U32>(s.shift_order)) && readable(s.clock_inactive_level) &&
           readable(static_cast<U32>(s.data_valid_edge)) && readable(s.enable_active_level);
}

std::string SaveOfLoad(const std::string& text) {
    QuobeSPIAnalyzer analyzer;
    analyzer.settings->LoadSettingsString(text.c_str());
    return analyzer.settings->SaveSettingsString();
}

// What the plug-in saves loads back to the same settings (after one more save and load
// when a number did not read back).
void CheckSavedStringLoadsBack(QuobeSPIAnalyzerSettings& settings) {
    const bool readable = WritesReadableNumbers(settings);
    const std::string saved = settings.SaveSettingsString();
    const std::string again = SaveOfLoad(saved);
    if (readable && again != saved) Fail("saved settings do not load back: " + saved);
    if (SaveOfLoad(again) != again) Fail("saved settings do not load back: " + again);
}

}  // namespace

int SettingsString(const U8* data, size_t size) {
    static const std::shared_ptr<const host::Capture> capture = MakeFixedCapture();
    const std::string text(reinterpret_cast<const char*>(data), size);
    host::DiagnosticsScope scope(false);

    QuobeSPIAnalyzer analyzer;
    analyzer.settings->LoadSettingsString(text.c_str());
    CheckSavedStringLoadsBack(*analyzer.settings);

    host::Session session(analyzer);
    session.SetCapture(capture);
    session.Run();
    ExerciseResults(analyzer, capture->SampleCount(), BaseOf(Hash(data, size)));
    return 0;
}

}  // namespace fuzz
