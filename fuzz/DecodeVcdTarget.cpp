// The whole decode path on a small VCD file, as `quobe-spi decode` takes it: the file is
// read, its lines are given to the analyzer by name (CLK, MOSI, MISO, CS and their usual
// other names; else lines 0 to 3 in that order), the dialog's values are applied, the
// worker decodes on the real host layer, and the texts and the export are made. Each input
// is decoded twice: in mode 0 with 8-bit words MSB first and ENABLE active low (the mode
// of the seeds), and in a mode, word width and bit order that the input's hash picks.
#include <array>
#include <optional>
#include <string>

#include "capture/CaptureReader.h"
#include "fuzz/DecodeChecks.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Targets.h"
#include "host/run/Session.h"
#include "host/sdk/HostDiagnostics.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace fuzz {

namespace {

struct Mode {
    BitState clock_idle = BIT_LOW;
    DataValidEdge edge = LEADING_EDGE;
    ShiftOrder order = MSB_FIRST;
    U32 bits = 8;
    BitState enable_active = BIT_LOW;
};

Mode ModeOf(U64 hash) {
    Mode mode;
    mode.clock_idle = (hash & 1) ? BIT_HIGH : BIT_LOW;
    mode.edge = (hash & 2) ? TRAILING_EDGE : LEADING_EDGE;
    mode.order = (hash & 4) ? LSB_FIRST : MSB_FIRST;
    mode.enable_active = (hash & 8) ? BIT_HIGH : BIT_LOW;
    mode.bits = 1 + static_cast<U32>((hash >> 4) % 64);
    return mode;
}

// Names that each SPI line goes by, in the order MOSI, MISO, CLOCK, ENABLE.
constexpr std::array<std::array<const char*, 4>, 4> kLineNames{{
    {"MOSI", "SDI", "DIN", "mosi"},
    {"MISO", "SDO", "DOUT", "miso"},
    {"CLK", "CLOCK", "SCK", "SCLK"},
    {"CS", "CS#", "ENABLE", "NSS"},
}};
constexpr std::array<U32, 4> kFallbackIndex{1, 2, 0, 3};

// The capture line of each SPI line, or none: by name first, then by position, never one
// line twice.
std::array<std::optional<U32>, 4> ChooseLines(const host::Capture& capture) {
    std::array<std::optional<U32>, 4> chosen;
    for (size_t spi = 0; spi < chosen.size(); ++spi) {
        for (const char* name : kLineNames[spi]) {
            const int found = capture.FindLine(name);
            if (found >= 0 && !chosen[spi]) chosen[spi] = static_cast<U32>(found);
        }
    }
    for (size_t spi = 0; spi < chosen.size(); ++spi) {
        if (chosen[spi]) continue;
        const U32 index = kFallbackIndex[spi];
        bool used = index >= capture.LineCount();
        for (const auto& other : chosen) used = used || (other && *other == index);
        if (!used) chosen[spi] = index;
    }
    return chosen;
}

Channel ChannelOf(const std::optional<U32>& line) {
    return line ? Channel(CAPTURE_DEVICE_ID, *line) : UndefinedChannel();
}

void Decode(const std::shared_ptr<host::Capture>& capture, const Mode& mode, DisplayBase base) {
    const auto lines = ChooseLines(*capture);
    QuobeSPIAnalyzer analyzer;
    QuobeSPIAnalyzerSettings& s = *analyzer.settings;
    s.mosi_channel = ChannelOf(lines[0]);
    s.miso_channel = ChannelOf(lines[1]);
    s.clock_channel = ChannelOf(lines[2]);
    s.enable_channel = ChannelOf(lines[3]);
    s.clock_inactive_level = mode.clock_idle;
    s.data_valid_edge = mode.edge;
    s.shift_order = mode.order;
    s.bits_per_transfer = mode.bits;
    s.enable_active_level = mode.enable_active;
    s.UpdateInterfacesFromSettings();
    // The app refuses what the dialog refuses (exit 2), and needs a clock.
    if (!lines[2] || !s.ApplyInterfaceValues()) return;

    host::Session session(analyzer);
    session.SetCapture(capture);
    if (!session.Run())
        Fail("the decode did not reach the end of the capture: " + session.WorkerError());
    ExerciseResults(analyzer, capture->SampleCount(), base);
}

}  // namespace

int DecodeVcd(const U8* data, size_t size) {
    const MemoryFile file(data, size);
    capture::ReadOptions options;
    options.format = capture::Format::Vcd;
    std::shared_ptr<host::Capture> capture;
    try {
        capture = capture::ReadCapture(file.Path(), options, [](const std::string&) {});
    } catch (const capture::CaptureError& e) {
        CheckErrorMessage(e.what());
        return 0;
    }
    host::DiagnosticsScope scope(false);
    const U64 hash = Hash(data, size);
    Decode(capture, Mode{}, Hexadecimal);
    Decode(capture, ModeOf(hash), BaseOf(hash >> 12));
    return 0;
}

}  // namespace fuzz
