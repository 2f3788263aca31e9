// What `quobe-spi serve` answers of the results, which it keeps on disk as the decode streams
// them: the real program on a simulated capture. The texts of frames that the decode's own
// results released long ago read as decode writes them, and the transcript answers while
// the decode still waits for its input, with the lines it will have once done.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ServeClient.h"
#include "host/types/AnalyzerTypes.h"
#include "tests/support/FifoWriter.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace serve_test;
using test_support::FifoWriter;
using test_support::ScratchDir;

// The simulated traffic's lines: MOSI 0, MISO 1, CLOCK 2, ENABLE 3.
const std::vector<std::string> kFlags = {"--clock", "2",        "--mosi", "0",      "--miso",
                                         "1",       "--enable", "3",      "--quiet"};

// A simulated capture of `samples` samples (some 11 500 frames a million) as a VCD file.
std::string Simulate(const ScratchDir& dir, U64 samples) {
    const std::string path = dir.File("bus.vcd");
    RunResult run = ChildProcess(test_support::kQuobeProgram,
                                 {"simulate", "-o", path, "--samples", std::to_string(samples)})
                        .Finish();
    EXPECT_EQ(run.status, 0) << run.err;
    return path;
}

RunResult Decode(const std::string& capture, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"decode", capture};
    args.insert(args.end(), kFlags.begin(), kFlags.end());
    args.insert(args.end(), more.begin(), more.end());
    return ChildProcess(test_support::kQuobeProgram, args).Finish();
}

std::vector<std::string> ServeArgs(const std::string& capture) {
    std::vector<std::string> args{"serve", capture};
    args.insert(args.end(), kFlags.begin(), kFlags.end());
    return args;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

nlohmann::json Get(const Server& s, const std::string& target) {
    return nlohmann::json::parse(Body(s, target));
}

// Asks until the answer holds, for up to a minute.
template <typename Holds>
nlohmann::json AskUntil(const Server& s, const std::string& target, Holds holds) {
    nlohmann::json answer;
    for (int tries = 0; tries < 1200; ++tries) {
        answer = Get(s, target);
        if (holds(answer)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return answer;
}

bool Done(const nlohmann::json& answer) {
    return answer.value("done", false);
}

// The lines of decode's transcript, as the export begins each with a line feed.
std::vector<std::string> TranscriptLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = text.find('\n'); at != std::string::npos;) {
        const std::size_t next = text.find('\n', at + 1);
        lines.push_back(text.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    return lines;
}

// The table text of a --frames line: after the index and the time.
std::string FramesLineText(const std::string& line) {
    std::size_t at = line.find_first_not_of(' ');
    for (int field = 0; field < 2; ++field) {
        at = line.find(' ', at);
        at = line.find_first_not_of(' ', at);
    }
    return line.substr(at);
}

TEST(ServeResults, FrameTextsOfReleasedFramesAreThoseDecodeWrites) {
    ScratchDir dir;
    const std::string capture = Simulate(dir, 8'000'000);
    const RunResult frames = Decode(capture, {"--frames"});
    ASSERT_EQ(frames.status, 0) << frames.err;
    const std::vector<std::string> lines = SplitLines(frames.out);
    ASSERT_GT(lines.size(), 70'000u);  // past the decode's window of frames

    Server server(ServeArgs(capture));
    const nlohmann::json status = AskUntil(server, "/api/status", Done);
    ASSERT_TRUE(Done(status));
    ASSERT_EQ(status["frames"], lines.size());
    // Read back in reverse, the first frames last.
    for (U64 from = (lines.size() - 1) / 1000 * 1000;; from -= 1000) {
        const nlohmann::json answer =
            Get(server, "/api/frames?from=" + std::to_string(from) + "&count=1000");
        for (const nlohmann::json& row : answer["frames"]) {
            const U64 i = row["index"];
            const std::string& line = lines[i];
            // An error frame's line names the error instead of its (zero) words.
            if (line.find("error: ") != std::string::npos) continue;
            ASSERT_EQ(row["text"], FramesLineText(line)) << "frame " << i;
        }
        if (from == 0) break;
    }
    // The bubbles of the first frames, drawn on the waves.
    const nlohmann::json first = Get(server, "/api/frames?from=0&count=3");
    const U64 end = first["frames"][2]["end"];
    const nlohmann::json view =
        Get(server, "/api/view?from=0&to=" + std::to_string(end) + "&cols=100");
    const nlohmann::json& texts = view["frames"]["texts"];
    for (int i = 0; i < 3; ++i) {
        const std::string mosi = texts[view["frames"]["bubbles"]["MOSI"][i].get<int>()][0];
        EXPECT_EQ(mosi, first["frames"][i]["mosi"]) << i;
    }
    EXPECT_EQ(server.Stop().status, 0);
}

TEST(ServeResults, TranscriptAnswersTheLinesSoFarWhileTheDecodeWaitsForInput) {
    ScratchDir dir;
    const std::string capture = Simulate(dir, 4'000'000);
    const RunResult decoded = Decode(capture);
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const std::vector<std::string> whole = TranscriptLines(decoded.out);
    ASSERT_GT(whole.size(), 20'000u);

    // The capture through a FIFO: the first half, then a pause until the test goes on.
    const std::string vcd = test_support::ReadFile(capture);
    const std::size_t half = vcd.find('\n', vcd.size() / 2) + 1;
    FifoWriter writer(dir.File("bus.fifo"), {vcd.substr(0, half), vcd.substr(half)});
    Server server(ServeArgs(writer.Path()));
    const auto some = [](const nlohmann::json& a) { return a.value("total", 0) > 1000; };
    const nlohmann::json early = AskUntil(server, "/api/transcript?from=0&count=1000", some);
    ASSERT_TRUE(some(early)) << early.dump().substr(0, 400);
    EXPECT_FALSE(Done(early));
    const U64 so_far = early["total"];
    EXPECT_LT(so_far, whole.size());
    const nlohmann::json status = Get(server, "/api/status");
    EXPECT_FALSE(Done(status));
    EXPECT_GE(status["transcript"].get<U64>(), so_far);
    // The lines so far, the last of them too, read as they will once the decode is done.
    for (U64 i = 0; i < 1000; ++i) ASSERT_EQ(early["lines"][i], whole[i]) << i;
    const nlohmann::json last_so_far =
        Get(server, "/api/transcript?from=" + std::to_string(so_far - 1) + "&count=1000");
    ASSERT_GE(last_so_far["lines"].size(), 1u);
    EXPECT_EQ(last_so_far["lines"][0], whole[so_far - 1]);

    writer.Go();
    const nlohmann::json end = AskUntil(server, "/api/transcript?from=0&count=1", Done);
    ASSERT_TRUE(Done(end));
    EXPECT_EQ(end["total"], whole.size());
    EXPECT_EQ(Get(server, "/api/status")["transcript"], whole.size());
    const nlohmann::json tail =
        Get(server, "/api/transcript?from=" + std::to_string(whole.size() - 10) + "&count=50");
    ASSERT_EQ(tail["lines"].size(), 10u);
    for (U64 k = 0; k < 10; ++k) EXPECT_EQ(tail["lines"][k], whole[whole.size() - 10 + k]);
    // A pipe is live input: the first signal ends the capture, the second the program.
    server.mChild.Signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.Stop().status, 0);
}

// Files that cannot grow (a full disk, here a file size limit): the decode ends with the
// error told on the page and on standard error, and what was kept before it is still served.
TEST(ServeResults, AFullDiskEndsTheDecodeWithItsErrorAndServesWhatCame) {
    ScratchDir dir;
    const std::string capture = Simulate(dir, 4'000'000);
    test_support::RunOptions options;
    options.file_size_limit = 100'000;
    std::vector<std::string> args = ServeArgs(capture);
    args.pop_back();  // not --quiet: the error is told on standard error too
    Server server(args, options);
    const nlohmann::json status = AskUntil(server, "/api/status", Done);
    ASSERT_TRUE(Done(status));
    const std::string error = status["error"];
    EXPECT_NE(error.find("temporary file: File too large"), std::string::npos) << error;
    const nlohmann::json frames = Get(server, "/api/frames?from=0&count=2");
    ASSERT_GT(frames["total"].get<U64>(), 2u);
    EXPECT_EQ(frames["frames"][1]["text"], "MOSI: 0x01;  MISO: 0x02");
    const RunResult end = server.Stop();
    EXPECT_EQ(end.status, 0) << end.err;
    // Whichever spool meets the limit first, the error names the capture and the cause.
    EXPECT_NE(end.err.find("error: " + capture + ": "), std::string::npos) << end.err;
    EXPECT_NE(end.err.find("temporary file: File too large"), std::string::npos) << end.err;
}

}  // namespace

// A column of the frame lane that holds many frames shows an error frame wherever in the
// column it lies: 40 one-word periods, then one that begins with the clock away from idle.
TEST(ServeResults, AColumnOfManyFramesShowsAnErrorFrameAtItsEnd) {
    ScratchDir dir;
    std::string vcd =
        "$timescale 1 us $end\n$scope module bus $end\n"
        "$var wire 1 ! MOSI $end\n$var wire 1 \" MISO $end\n"
        "$var wire 1 # CLOCK $end\n$var wire 1 $ ENABLE $end\n"
        "$upscope $end\n$enddefinitions $end\n#0\n0!\n0\"\n0#\n1$\n";
    U64 t = 10;
    const auto at = [&](U64 time, const std::string& change) {
        vcd += "#" + std::to_string(time) + "\n" + change + "\n";
    };
    for (int word = 0; word < 40; ++word) {
        at(t, "0$");
        for (int bit = 0; bit < 8; ++bit) {
            at(t + 2 + 4 * bit, "1#");
            at(t + 4 + 4 * bit, "0#");
        }
        at(t + 40, "1$");
        t += 50;
    }
    // The clock is high (not idle) where ENABLE becomes active: one error frame.
    at(t, "1#");
    at(t + 5, "0$");
    at(t + 10, "0#");
    at(t + 20, "1$");
    at(t + 40, "0!");
    const std::string path = dir.File("errors.vcd");
    test_support::WriteFile(path, vcd);
    std::vector<std::string> args{"serve", path, "--clock", "CLOCK", "--mosi", "MOSI", "--miso",
                                  "MISO", "--enable", "ENABLE", "--quiet"};
    Server server(args);
    ASSERT_TRUE(Done(AskUntil(server, "/api/status", Done)));
    const nlohmann::json frames = Get(server, "/api/frames?from=40&count=1");
    ASSERT_EQ(frames["total"], 41);
    ASSERT_NE(frames["frames"][0]["flags"].get<int>() & 0x80, 0) << frames.dump();
    // One column over the whole capture: the 41 frames and their error.
    const nlohmann::json view =
        Get(server, "/api/view?from=0&to=" + std::to_string(t + 40) + "&cols=1");
    EXPECT_EQ(view["frames"]["columns"], nlohmann::json::array({41})) << view["frames"].dump();
    EXPECT_EQ(view["frames"]["errors"], nlohmann::json::array({1})) << view["frames"].dump();
    EXPECT_EQ(server.Stop().status, 0);
}
