#include "ResultsHarness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/CaptureBuilder.h"
#include "results/QuobeSPIAnalyzerResults.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace results_test {
namespace {

const Channel kMosi(CAPTURE_DEVICE_ID, 0);
const Channel kMiso(CAPTURE_DEVICE_ID, 1);
const Channel kClock(CAPTURE_DEVICE_ID, 2);
const Channel kEnable(CAPTURE_DEVICE_ID, 3);

std::filesystem::path FreshExportPath() {
    static std::atomic<unsigned> counter{0};
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "-" + info->name()
                                       : std::string("export");
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return std::filesystem::temp_directory_path() /
           ("quobe-results-" + std::to_string(::getpid()) + "-" + name + "-" +
            std::to_string(counter++) + ".out");
}

bool UpdatingGolden() {
    const char* value = std::getenv("QUOBE_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) != "" && std::string(value) != "0";
}

// The line feeds of a text made visible, for failure messages.
std::string Visible(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

ResultsHarness::ResultsHarness(const CaptureSetup& setup)
    : setup_(setup), analyzer_(), session_(analyzer_) {
    QuobeSPIAnalyzerSettings& s = *analyzer_.settings;
    s.mosi_channel =
        setup.lines == Lines::Both || setup.lines == Lines::MosiOnly ? kMosi : UndefinedChannel();
    s.miso_channel =
        setup.lines == Lines::Both || setup.lines == Lines::MisoOnly ? kMiso : UndefinedChannel();
    s.clock_channel = kClock;
    s.enable_channel = kEnable;
    s.bits_per_transfer = setup.bits_per_transfer;

    // The capture gives the export its sample rate and trigger; its lines are never decoded
    // here, the frames go straight into the results store.
    std::shared_ptr<host::Capture> capture = host::MakeCapture(setup.sample_rate, 1000,
                                                               {{"MOSI", BIT_LOW, {}},
                                                                {"MISO", BIT_LOW, {}},
                                                                {"CLOCK", BIT_LOW, {}},
                                                                {"ENABLE", BIT_HIGH, {}}});
    capture->SetTriggerSample(setup.trigger_sample);
    session_.SetCapture(capture);

    analyzer_.CreateResults();
    analyzer_.results->SetExportProgressHandler([this](U64 completed, U64 total) {
        progress_.emplace_back(completed, total);
        return completed == cancel_at_;
    });
}

ResultsHarness::~ResultsHarness() {
    if (!export_path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(export_path_, ignored);
    }
}

void ResultsHarness::AddFrame(const FrameSpec& row) {
    Frame frame;
    frame.start_sample = setup_.first_sample + next_frame_ * setup_.frame_spacing;
    frame.end_sample = frame.start_sample + setup_.frame_spacing - 1;
    frame.data1 = row.mosi;
    frame.data2 = row.miso;
    frame.flags = row.flags;
    analyzer_.results->AddFrame(frame);
    ++next_frame_;
}

U64 ResultsHarness::AddPacket(const Packet& frames) {
    for (const FrameSpec& row : frames) AddFrame(row);
    const U64 id = analyzer_.results->CommitPacketAndStartNewPacket();
    analyzer_.results->CommitResults();
    return id;
}

void ResultsHarness::AddFramesInNoPacket(const Packet& frames) {
    for (const FrameSpec& row : frames) AddFrame(row);
    analyzer_.results->CommitResults();
}

std::string ResultsHarness::Export(DisplayBase display_base) {
    if (export_path_.empty()) export_path_ = FreshExportPath();
    analyzer_.results->WriteExportFile(export_path_.c_str(), display_base, 0);
    return ReadFile(export_path_);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> TranscriptLines(const std::string& transcript) {
    std::vector<std::string> lines;
    std::size_t start = transcript.find('\n');
    while (start != std::string::npos) {
        const std::size_t next = transcript.find('\n', start + 1);
        lines.push_back(transcript.substr(
            start + 1, next == std::string::npos ? std::string::npos : next - start - 1));
        start = next;
    }
    return lines;
}

void ExpectMatchesGolden(const std::string& actual, const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(QUOBE_SOURCE_DIR) / "tests" / "results" / "golden" / name;
    if (UpdatingGolden()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << actual;
        ASSERT_TRUE(out.good()) << "cannot write " << path;
        std::cout << "updated golden file " << path << "\n";
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path))
        << path << " is missing; run with QUOBE_UPDATE_GOLDEN=1 to write it, then review it";
    const std::string expected = ReadFile(path);
    if (expected == actual) return;

    // Point at the first line that differs rather than dumping both files.
    std::istringstream e(expected), a(actual);
    std::string expected_line, actual_line;
    int line = 1;
    while (true) {
        const bool more_expected = static_cast<bool>(std::getline(e, expected_line));
        const bool more_actual = static_cast<bool>(std::getline(a, actual_line));
        if (!more_expected && !more_actual) break;
        if (!more_expected) expected_line = "(end of file)";
        if (!more_actual) actual_line = "(end of file)";
        if (expected_line != actual_line || !more_expected || !more_actual) break;
        ++line;
    }
    ADD_FAILURE() << "export differs from " << path << " (" << expected.size()
                  << " bytes expected, " << actual.size() << " written); first difference in line "
                  << line << ":\n  expected: \"" << Visible(expected_line) << "\"\n  actual:   \""
                  << Visible(actual_line) << "\"";
}

}  // namespace results_test
