// What a hostile capture claims is checked, not trusted: sizes in a session's zip headers
// are not what memory is allocated by, samples are streamed rather than held, and VCD
// times up to the last one that leaves room for the sample count are taken as they are.
// Memory is measured as the program's peak resident size.
#include <gtest/gtest.h>

#include <set>

#include "Fixtures.h"

namespace badinput {
namespace {

constexpr long kMemoryLimitKiB = 256 * 1024;

std::vector<std::string> Frames(const std::string& file, std::vector<std::string> lines) {
    std::vector<std::string> args{"decode", file, "--frames"};
    args.insert(args.end(), lines.begin(), lines.end());
    return args;
}

TEST(Limits, DeflatedChunkClaimingFourGiBIsReadForWhatItHolds) {
    const ScratchDir dir;
    const std::string honest = Session();
    WriteFile(dir.File("honest.sr"), honest);
    WriteFile(dir.File("claims.sr"), ClaimSizes(honest, "logic-1-1", false, true, 0xFFFFFFF0u));
    const std::vector<std::string> lines{"--clock", "CLK", "--mosi", "MOSI"};

    const RunResult expected = RunQuobe(Frames(dir.File("honest.sr"), lines));
    ASSERT_TRUE(expected.exited && expected.status == 0) << expected.err;
    ASSERT_EQ(Lines(expected.out).size(), 2u) << expected.out;
    const RunResult claimed = RunQuobe(Frames(dir.File("claims.sr"), lines));
    ASSERT_TRUE(claimed.exited) << claimed.err;
    EXPECT_EQ(claimed.status, 0) << claimed.err;
    EXPECT_EQ(claimed.out, expected.out);
    ExpectPeakMemoryBelow(claimed, kMemoryLimitKiB);
}

TEST(Limits, LargeChunkIsStreamedNotHeld) {
    // 48 MiB of samples that deflate to a few kB: a clock that ticks only at the start.
    const ScratchDir dir;
    std::string samples(48u << 20, '\0');
    for (size_t i = 0; i < 64; ++i) samples[i] = static_cast<char>((i & 1) | ((i >> 3) & 2));
    WriteFile(dir.File("long.sr"),
              ZipBytes({{"version", "2"}, {"metadata", Metadata()}, {"logic-1-1", samples}}));
    samples.clear();
    samples.shrink_to_fit();

    const RunResult outcome = RunQuobe({"info", dir.File("long.sr")});
    ASSERT_TRUE(outcome.exited) << outcome.err;
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(std::to_string(48u << 20)), std::string::npos) << outcome.out;
    ExpectPeakMemoryBelow(outcome, kMemoryLimitKiB);
}

TEST(Limits, VcdTimestampJustBelow2To64IsTheLastSample) {
    const ScratchDir dir;
    // Two 8-bit words early on, then nothing until the last timestamp.
    std::string body = "#0\n0!\n0\"\n";
    U64 t = 10;
    for (const U8 word : {U8{0x81}, U8{0x7E}}) {
        for (int bit = 7; bit >= 0; --bit) {
            body += '#';
            body += std::to_string(t) + "\n" + (((word >> bit) & 1) ? "1" : "0") + "\"\n";
            body += '#';
            body += std::to_string(t + 5) + "\n1!\n";
            body += '#';
            body += std::to_string(t + 10) + "\n0!\n";
            t += 20;
        }
    }
    body += "#18446744073709551614\n1!\n";
    WriteFile(dir.File("far.vcd"),
              "$timescale 1 ns $end\n$var wire 1 ! clk $end\n"
              "$var wire 1 \" d $end\n$enddefinitions $end\n" +
                  body);

    const RunResult info = RunQuobe({"info", dir.File("far.vcd")});
    ASSERT_TRUE(info.exited) << info.err;
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("18446744073709551615"), std::string::npos) << info.out;

    const RunResult decoded =
        RunQuobe(Frames(dir.File("far.vcd"), {"--clock", "clk", "--mosi", "d"}));
    ASSERT_TRUE(decoded.exited) << decoded.err;
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.err, "");
    const std::vector<std::string> frames = Lines(decoded.out);
    ASSERT_EQ(frames.size(), 2u) << decoded.out;
    EXPECT_NE(frames[0].find("0x81"), std::string::npos) << frames[0];
    EXPECT_NE(frames[1].find("0x7E"), std::string::npos) << frames[1];
    ExpectPeakMemoryBelow(decoded, kMemoryLimitKiB);
}

// A VCD header of 10,000 nested scopes, in about 1 MB, read by `info` with 100 MiB of
// address space: the scope path is not copied into every name.
TEST(Limits, DeeplyNestedScopesCostWhatTheyHold) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps more than the limit by itself";
#endif
    constexpr int kDepth = 10'000;
    struct Shape {
        const char* name;
        bool shared_name;  // every wire "x", so that each is named by its scope path
        bool closed;       // the scopes closed again before $enddefinitions
    };
    const Shape shapes[] = {
        {"one name in every scope", true, true},
        {"a name of its own in every scope", false, true},
        {"scopes never closed", true, false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::string vcd = "$timescale 1 ns $end\n";
        std::string values = "#0\n";
        for (int i = 0; i < kDepth; ++i) {
            const std::string number = std::to_string(i);
            const std::string code = std::string("c") + number;
            vcd += "$scope module scope_level_" + number + " $end\n$var wire 1 " + code + " x" +
                   (shape.shared_name ? "" : number) + " $end\n";
            values += "0" + code + "\n";
        }
        if (shape.closed) {
            for (int i = 0; i < kDepth; ++i) vcd += "$upscope $end\n";
        }
        vcd += "$enddefinitions $end\n" + values + "#10\n";
        const ScratchDir dir;
        WriteFile(dir.File("deep.vcd"), vcd);
        test_support::RunOptions limited;
        limited.address_space_kib = 100 * 1024;
        const RunResult outcome = RunQuobe({"info", dir.File("deep.vcd")}, limited);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.out.find("lines        " + std::to_string(kDepth)), std::string::npos);
        if (shape.shared_name) {
            // The innermost scopes name the wire; the outer ones beyond 1 KiB are left out.
            EXPECT_NE(outcome.out.find("scope_level_9998.scope_level_9999.x"), std::string::npos);
            EXPECT_NE(outcome.out.find("...scope_level_"), std::string::npos);
        }
    }
}

// VCD files with many wires besides a small bus, read with 160 MiB of address space: a wire
// that is not decoded costs its name in the index and nothing while the changes are read,
// and `info` counts every wire in a few bytes each.
TEST(Limits, WiresThatAreNotDecodedCostTheirNames) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps more than the limit by itself";
#endif
    struct Shape {
        const char* name;
        int wires;
        bool changing;  // every wire changes after #0
        bool scopes;    // one nested scope a wire, each declaring the clock again
    };
    const Shape shapes[] = {
        {"declared wires", 200'000, false, false},
        {"changing wires", 60'000, true, false},
        {"the clock aliased in nested scopes", 40'000, false, true},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::string vcd = "$timescale 1 ns $end\n$var wire 1 ! clk $end\n$var wire 1 \" d $end\n";
        std::string first = "#0\n0!\n0\"\n";
        for (int i = 0; i < shape.wires; ++i) {
            const std::string code = "w" + std::to_string(i);
            if (shape.scopes) {
                vcd += "$scope module s" + std::to_string(i) + " $end\n$var wire 1 ! clk $end\n";
            } else {
                vcd += "$var wire 1 " + code + " x" + std::to_string(i) + " $end\n";
                first += "0" + code + "\n";
            }
        }
        vcd += "$enddefinitions $end\n" + first;
        // 0xA5: bit values set before each rising clock edge; a changing wire changes with it.
        U64 t = 10;
        for (int bit = 7, wire = 0; bit >= 0; --bit) {
            vcd += "#" + std::to_string(t) + "\n" + (((0xA5 >> bit) & 1) ? "1" : "0") + "\"\n";
            for (int k = 0; shape.changing && k < shape.wires / 8; ++k) {
                vcd += "1w" + std::to_string(wire++) + "\n";
            }
            vcd += "#" + std::to_string(t + 5) + "\n1!\n#" + std::to_string(t + 10) + "\n0!\n";
            t += 20;
        }
        vcd += "#" + std::to_string(t) + "\n";
        const ScratchDir dir;
        WriteFile(dir.File("wires.vcd"), vcd);
        test_support::RunOptions limited;
        limited.address_space_kib = 160 * 1024;
        const RunResult decoded =
            RunQuobe(Frames(dir.File("wires.vcd"), {"--clock", "clk", "--mosi", "d"}), limited);
        EXPECT_EQ(decoded.status, 0) << decoded.err;
        const std::vector<std::string> frames = Lines(decoded.out);
        ASSERT_EQ(frames.size(), 1u) << decoded.out;
        EXPECT_TRUE(frames[0].ends_with("MOSI: 0xA5")) << frames[0];
        const RunResult info = RunQuobe({"info", dir.File("wires.vcd")}, limited);
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("lines        " + std::to_string(shape.wires + 2)),
                  std::string::npos);
    }
}

// Under any address-space limit (ulimit -v) every command either does its work or ends
// with one error line that names the file or the stage, status 1: never a crash, and never
// a temporary file left or a target half-written. Threads that cannot start and
// allocations that fail land on every thread (reader, inflaters, worker, segments, writer).
TEST(Limits, UnderAnyAddressSpaceLimitARunEndsWithItsOutputOrOneErrorLine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps more than the limit by itself";
#endif
    const std::string sample = QUOBE_SOURCE_DIR "/examples/reader-session.sr";
    const std::vector<std::string> lines = {"--clock", "CLK",  "--mosi",   "MOSI",
                                            "--miso",  "MISO", "--enable", "CS"};
    struct Case {
        const char* target;  // in the scratch folder; its old content is "old\n"
        std::vector<std::string> args;
    };
    auto joined = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    auto with = [&](std::vector<std::string> head, const std::vector<std::string>& tail = {}) {
        return joined(joined(std::move(head), lines), tail);
    };
    // A longer capture, whose decode and page take tens of megabytes: memory runs out in the
    // middle of the work too, not only where the threads start.
    const ScratchDir inputs;
    const std::string longer = inputs.File("longer.vcd");
    ASSERT_EQ(RunQuobe({"simulate", "-o", longer, "--samples", "5000000"}).status, 0);
    const std::vector<std::string> simulated = {"--clock", "CLOCK", "--mosi",   "MOSI",
                                                "--miso",  "MISO",  "--enable", "ENABLE"};
    const Case cases[] = {
        {"out.txt", with({"decode", sample})},
        {"out.json", with({"decode", sample}, {"--json", "--jobs", "4"})},
        {"page.html", with({"view", sample})},
        {"traffic.vcd", {"simulate", "--samples", "200000"}},
        {"traffic.sr", {"simulate", "--samples", "200000"}},
        {"longer.txt", joined({"decode", longer, "--jobs", "4"}, simulated)},
        {"longer.html", joined({"view", longer}, simulated)},
        {"longer.sr", {"simulate", "--samples", "5000000"}},
    };
    // Below some limit the system's loader cannot map the program's libraries before it
    // runs at all: the ladder begins where the program starts.
    U64 floor_mib = 8;
    for (test_support::RunOptions limited;; floor_mib += 8) {
        ASSERT_LE(floor_mib, 512u) << "the program does not start in 512 MiB";
        limited.address_space_kib = floor_mib * 1024;
        if (RunQuobe({"--version"}, limited).status == 0) break;
    }
    for (const Case& c : cases) {
        const ScratchDir dir;
        const std::string target = dir.File(c.target);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-q", "-o", target});
        ASSERT_EQ(RunQuobe(args).status, 0);
        const std::string expected = ReadFile(target);
        for (U64 mib = floor_mib; mib <= floor_mib + 144; mib += 8) {
            for (int attempt = 0; attempt < 2; ++attempt) {
                SCOPED_TRACE(std::string(c.target) + " in " + std::to_string(mib) + " MiB");
                WriteFile(target, "old\n");
                test_support::RunOptions limited;
                limited.address_space_kib = mib * 1024;
                const RunResult run = RunQuobe(args, limited);
                ASSERT_TRUE(run.exited) << run.status << " " << run.err;
                const std::string now = ReadFile(target);
                if (run.status == 0) {
                    EXPECT_EQ(run.err, "");
                    // A session's entries carry the time they were written.
                    if (!std::string(c.target).ends_with(".sr")) {
                        EXPECT_TRUE(now == expected);
                    }
                } else {
                    EXPECT_EQ(run.status, 1) << run.err;
                    const std::vector<std::string> err = Lines(run.err);
                    ASSERT_EQ(err.size(), 1u) << run.err;
                    EXPECT_TRUE(err[0].starts_with("quobe-spi: error: ")) << err[0];
                    const bool named = err[0].find(target) != std::string::npos ||
                                       err[0].find(sample) != std::string::npos ||
                                       err[0].find(longer) != std::string::npos ||
                                       err[0].starts_with("quobe-spi: error: " + args[0] + ": ");
                    EXPECT_TRUE(named) << err[0];
                    EXPECT_EQ(now, "old\n");
                }
                EXPECT_EQ(dir.Entries(), std::set<std::string>{c.target});
            }
        }
    }
}

}  // namespace
}  // namespace badinput
