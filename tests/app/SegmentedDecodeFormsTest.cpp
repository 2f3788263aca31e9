// Random traffic long enough to be decoded in segments (tests/support/RandomBus.h), as a
// VCD file decoded by four analyzers at once (--jobs 4) and by one (--jobs 1), gives the
// same bytes in every form that segments serve: the transcript, the CSV, --frames and
// summary, of the whole file and of windows whose ends fall next to split points. A file
// followed while it grows across split points is decoded by one analyzer whatever --jobs
// says. The seeds are fixed; QUOBE_SEGMENT_SEEDS=COUNT[,FIRST] runs others.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "capture/CaptureWriter.h"
#include "tests/support/CaseName.h"
#include "tests/support/RandomBus.h"

namespace apptest {
namespace {

using test_support::RandomBus;

// The shortest segment: decode splits only where one is at least this long.
constexpr U64 kSegmentSamples = U64{1} << 20;

// Gaps of about 400,000 samples and some periods longer than a segment: several splits
// in a few megabytes of samples and a few kilobytes of file.
const test_support::RandomBusShape kLongGaps{400'000, 120, 20};

struct Form {
    const char* name;
    std::vector<std::string> args;  // the command and its data lines and output flags
};

// The simulated lines: MOSI 0, MISO 1, CLK 2, CS 3.
const Form kForms[] = {
    {"Transcript", {"decode", "--mosi", "0", "--miso", "1"}},
    {"CsvOfMosi", {"decode", "--mosi", "0"}},
    {"CsvOfMiso", {"decode", "--miso", "1"}},
    {"Frames", {"decode", "--mosi", "0", "--miso", "1", "--frames"}},
    {"Summary", {"summary", "--mosi", "0", "--miso", "1"}},
};

struct Case {
    std::string name;
    U32 seed;
    Form form;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (U32 seed : test_support::SeedsToRun(6)) {
        for (const Form& form : kForms) {
            cases.push_back({form.name + std::string("Seed") + std::to_string(seed), seed, form});
        }
    }
    return cases;
}

// Each seed's traffic, written once as a VCD file.
class Captures {
  public:
    const RandomBus& Bus(U32 seed) {
        auto found = mBuses.find(seed);
        if (found == mBuses.end()) {
            found = mBuses.emplace(seed, test_support::MakeRandomBus(seed, kLongGaps)).first;
            capture::WriteVcd(Path(seed), *found->second.capture);
        }
        return found->second;
    }
    std::string Path(U32 seed) const { return mDir.File("bus-" + std::to_string(seed) + ".vcd"); }

  private:
    ScratchDir mDir;
    std::map<U32, RandomBus> mBuses;
};

class SegmentedDecodeForms : public ::testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() { sCaptures = new Captures; }
    static void TearDownTestSuite() {
        delete sCaptures;
        sCaptures = nullptr;
    }
    static Captures* sCaptures;
};

Captures* SegmentedDecodeForms::sCaptures = nullptr;

std::vector<std::string> Args(const Case& c, const RandomBus& bus, const std::string& path,
                              const std::string& jobs, const std::vector<std::string>& window) {
    std::vector<std::string> args{c.form.args.front(), path};
    args.insert(args.end(), c.form.args.begin() + 1, c.form.args.end());
    args = Joined(Joined(args, bus.Flags()), window);
    return Joined(args, {"--jobs", jobs, "-q"});
}

TEST_P(SegmentedDecodeForms, FourAnalyzersGiveTheBytesOfOne) {
    const Case& c = GetParam();
    const RandomBus& bus = sCaptures->Bus(c.seed);
    const std::vector<U64> splits = bus.SplitsFrom(0, kSegmentSamples);
    ASSERT_GE(splits.size(), 3u) << "the traffic is too short to be split";
    const auto at = [](U64 sample) { return std::string("@") + std::to_string(sample); };
    const U64 a = splits[0], b = splits[1], z = splits.back();
    std::vector<std::vector<std::string>> windows = {
        {},
        {"--from", at(a - 1), "--to", at(z)},
        {"--from", at(a), "--to", at(z + 1)},
        {"--from", at(a + 1), "--to", at(b - 1)},
    };
    // The period under way where a capture or a window begins decoded from there: a bus
    // that begins inside one (with the clock idle there or not), and a window that begins
    // inside the first period past the first split.
    if (bus.periods.front().begin == 0) {
        windows.push_back({"--enable-at-start"});
        windows.push_back({"--enable-at-start", "--to", at(z)});
    }
    for (const test_support::BusPeriod& period : bus.periods) {
        if (period.begin > a && period.end > period.begin + 2) {
            windows.push_back({"--from", at(period.begin + 1), "--to", at(z), "--enable-at-start"});
            break;
        }
    }
    for (const std::vector<std::string>& window : windows) {
        std::string shown;
        for (const std::string& word : window) shown += " " + word;
        SCOPED_TRACE(window.empty() ? "whole" : shown);
        const RunResult one = RunQuobe(Args(c, bus, sCaptures->Path(c.seed), "1", window));
        ASSERT_EQ(one.status, 0) << one.err;
        const RunResult four = RunQuobe(Args(c, bus, sCaptures->Path(c.seed), "4", window));
        ASSERT_EQ(four.status, 0) << four.err;
        EXPECT_TRUE(four.out == one.out) << "the outputs differ, seed " << c.seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SegmentedDecodeForms, ::testing::ValuesIn(Cases()),
                         test_support::CaseName());

// The part of a VCD file before the first timestamp at or after `sample` (the rate is the
// file's time unit).
std::string HeadBefore(const std::string& vcd, U64 sample) {
    size_t line = 0;
    while (line < vcd.size()) {
        const size_t next = vcd.find('\n', line);
        if (vcd[line] == '#' && std::stoull(vcd.substr(line + 1, next - line - 1)) >= sample) {
            return vcd.substr(0, line);
        }
        if (next == std::string::npos) break;
        line = next + 1;
    }
    return vcd;
}

TEST(SegmentedDecodeFollow, AFileThatGrowsAcrossSplitsIsDecodedByOneAnalyzer) {
    Captures captures;
    const RandomBus& bus = captures.Bus(3);
    const std::vector<U64> splits = bus.SplitsFrom(0, kSegmentSamples);
    ASSERT_GE(splits.size(), 3u);
    const std::string whole = ReadFile(captures.Path(3));
    // What is there when the decode begins holds two split points.
    const std::string head = HeadBefore(whole, splits[1] + 10);
    ASSERT_LT(head.size(), whole.size());
    ScratchDir dir;
    const std::string growing = dir.File("growing.vcd");
    const std::string target = dir.File("out.txt");
    WriteFile(growing, head);
    const std::vector<std::string> lines = {"--mosi", "0", "--miso", "1"};
    ChildProcess child(kQuobeProgram, Joined(Joined({"decode", "--follow", growing, "-o", target},
                                                    Joined(lines, bus.Flags())),
                                             {"--jobs", "4", "-q"}));
    ASSERT_TRUE(child.WaitUntilThreadNamed("capture-reader"));
    std::ofstream(growing, std::ios::app) << whole.substr(head.size());
    child.Signal(SIGINT);
    const RunResult followed = child.Finish();
    ASSERT_EQ(followed.status, 0) << followed.err;
    const RunResult one = RunQuobe(Joined(
        Joined({"decode", captures.Path(3)}, Joined(lines, bus.Flags())), {"--jobs", "1", "-q"}));
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(ReadFile(target) == one.out) << "the outputs differ";
}

}  // namespace
}  // namespace apptest
