// A capture given as something that is not a regular file (standard input, /dev/stdin,
// /dev/fd/0, a named FIFO) is read whole, its first bytes included, as VCD or raw samples;
// a sigrok session there, and raw samples without --format, are refused with the fix.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "tests/support/CaseName.h"
#include "tests/support/FifoWriter.h"

namespace apptest {
namespace {

using test_support::FifoWriter;

// How the capture reaches the program.
enum class Way { Dash, DevStdin, DevFd, Fifo };

struct WayCase {
    const char* name;
    Way way;
};

const WayCase kWays[] = {
    {"Dash", Way::Dash},
    {"DevStdin", Way::DevStdin},
    {"DevFd", Way::DevFd},
    {"Fifo", Way::Fifo},
};

// Runs quobe-spi COMMAND PATH ARGS... with the capture coming the given way.
RunResult RunThrough(Way way, const std::string& command, const std::string& content,
                     const std::vector<std::string>& args) {
    ScratchDir dir;
    std::string path;
    switch (way) {
        case Way::Dash:
            path = "-";
            break;
        case Way::DevStdin:
            path = "/dev/stdin";
            break;
        case Way::DevFd:
            path = "/dev/fd/0";
            break;
        case Way::Fifo:
            path = dir.File("capture.fifo");
            break;
    }
    std::vector<std::string> argv{command, path};
    argv.insert(argv.end(), args.begin(), args.end());
    if (way != Way::Fifo) {
        RunOptions options;
        options.input = content;
        return RunQuobe(argv, options);
    }
    const FifoWriter writer(path, {content});
    return RunQuobe(argv);
}

// `info` without its first line, which names the file.
std::string InfoBody(const std::string& out) {
    return out.substr(out.find('\n') + 1);
}

std::string RawSamples() {
    std::string bytes;
    for (unsigned i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 7 + i / 13) & 0xFF);
    return bytes;
}

class PipeInput : public ::testing::TestWithParam<WayCase> {};

TEST_P(PipeInput, AVcdIsReadWholeFromItsFirstByte) {
    const std::string vcd = kFixtures + "/worked-example.vcd";
    const std::vector<std::string> flags{"--clock",  "SCK", "--mosi", "MOSI",
                                         "--enable", "CS",  "--bits", "2"};
    std::vector<std::string> args{"decode", vcd};
    args.insert(args.end(), flags.begin(), flags.end());
    const RunResult from_file = RunQuobe(args);
    ASSERT_EQ(from_file.status, 0) << from_file.err;

    const RunResult decoded = RunThrough(GetParam().way, "decode", ReadFile(vcd), flags);
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, from_file.out);
    const RunResult info = RunThrough(GetParam().way, "info", ReadFile(vcd), {});
    EXPECT_EQ(InfoBody(info.out), InfoBody(RunQuobe({"info", vcd}).out)) << info.err;
}

TEST_P(PipeInput, RawSamplesAreReadWholeWithTheirFormatGiven) {
    ScratchDir dir;
    const std::string raw = dir.File("samples.bin");
    WriteFile(raw, RawSamples());
    const std::vector<std::string> flags{"--format", "raw", "--rate", "1000", "--unitsize", "1"};
    std::vector<std::string> args{"info", raw};
    args.insert(args.end(), flags.begin(), flags.end());
    const RunResult from_file = RunQuobe(args);
    ASSERT_EQ(from_file.status, 0) << from_file.err;
    const RunResult info = RunThrough(GetParam().way, "info", RawSamples(), flags);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(InfoBody(info.out), InfoBody(from_file.out));
}

// Refusals: what is given, and the fix that the message must name.
struct Refusal {
    const char* name;
    std::string content;
    std::vector<std::string> args;
    const char* fix;
};

TEST_P(PipeInput, InputThatCannotBeReadThereIsRefusedWithTheFix) {
    const Refusal refusals[] = {
        {"a sigrok session", ReadFile(kSample), kSampleFlags, "must be given as a regular file"},
        {"a sigrok session named as one",
         ReadFile(kSample),
         {"--format", "sr", "--clock", "CLK"},
         "must be given as a regular file"},
        {"raw samples without --format",
         RawSamples(),
         {"--clock", "0"},
         "give --format raw --rate HZ --unitsize N"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const RunResult run = RunThrough(GetParam().way, "decode", refusal.content, refusal.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(refusal.fix), std::string::npos) << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1U) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, PipeInput, ::testing::ValuesIn(kWays), test_support::CaseName());

}  // namespace
}  // namespace apptest
