// Reading VCD files: timescales and resampling, scopes and names, unknown states, the
// value-change forms, and the errors of broken files.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "capture/CaptureReader.h"
#include "capture/TextArena.h"

namespace capture_test {
namespace {

using capture::CaptureError;
using capture::ErrorKind;
using capture::ReadCapture;
using capture::ReadOptions;

// The file lives in a scratch directory local to this call, so the returned capture must not
// depend on it. `warnings` may be null; when given, its callback holds a pointer to it and it must
// outlive the read.
std::shared_ptr<host::Capture> ReadVcd(const std::string& text, const ReadOptions& options = {},
                                       Warnings* warnings = nullptr) {
    ScratchDir dir;
    const std::string path = dir.File("test.vcd");
    WriteFile(path, text);
    return ReadCapture(path, options, warnings ? warnings->Callback() : capture::WarningCallback{});
}

// The message of the CaptureError that reading `text` throws, with its kind checked.
std::string VcdError(const std::string& text, const ReadOptions& options = {}) {
    try {
        ReadVcd(text, options);
    } catch (const CaptureError& e) {
        // A failed EXPECT does not leave the function, so the message is still returned and
        // compared by the caller.
        EXPECT_EQ(e.Kind(), ErrorKind::Malformed);
        return e.what();
    }
    // Reached only when nothing was thrown. The empty string then also fails the caller's
    // comparison, while exceptions of other types pass through to the test framework.
    ADD_FAILURE() << "no error for:\n" << text;
    return "";
}

// The code `#a` starts like a timestamp, so `1#a` must be split after its value digit. The comment
// spans two lines, and a `reg` of width 1 counts as a line just as a `wire` does.
const std::string kSimpleHeader =
    "$date today $end\n"
    "$version some simulator 1.2 $end\n"
    "$comment two\n lines $end\n"
    "$timescale 1 ns $end\n"
    "$scope module top $end\n"
    "$var wire 1 ! SCK $end\n"
    "$var wire 1 \" MOSI $end\n"
    "$var reg 1 #a CS $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

TEST(VcdReader, TimestampsAreSamplesAndTheLastOneIsTheLastSample) {
    const auto capture = ReadVcd(kSimpleHeader +
                                 "#0\n$dumpvars\n0!\n1\"\n1#a\n$end\n"
                                 "#10\n1!\n0#a\n"
                                 "#20\n0!\n0\"\n"
                                 "#20\n1\"\n"  // same time again: back to high, no change
                                 "#30\n$dumpoff\n0!\n0\"\n$end\n$dumpon\n0!\n1\"\n$end\n"
                                 "#35\n");
    EXPECT_EQ(capture->SampleRate(), 1'000'000'000u);
    // The last timestamp, #35, is itself a sample: 0 to 35 are 36.
    EXPECT_EQ(capture->SampleCount(), 36u);
    EXPECT_EQ(LineNames(*capture), (std::vector<std::string>{"SCK", "MOSI", "CS"}));
    EXPECT_EQ(capture->InitialLevel(0), BIT_LOW);
    EXPECT_EQ(capture->InitialLevel(1), BIT_HIGH);
    EXPECT_EQ(capture->InitialLevel(2), BIT_HIGH);
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{10, 20}));
    // MOSI goes low and high again within #20, and once more within #30 through $dumpoff and
    // $dumpon. Only the last level at a timestamp counts, so neither leaves a transition.
    EXPECT_EQ(Transitions(*capture, 1), (std::vector<U64>{}));
    EXPECT_EQ(Transitions(*capture, 2), (std::vector<U64>{10}));
}

TEST(VcdReader, SampleRateIsOneOverTheTimescale) {
    const struct {
        const char* timescale;
        U32 rate;
    } cases[] = {
        {"1 s", 1},
        {"100 ms", 10},
        {"10ms", 100},
        {"1 ms", 1'000},
        {"100us", 10'000},
        {"1 us", 1'000'000},
        {"10 ns", 100'000'000},
        {"1ns", 1'000'000'000},
        {"\n  1\n  ns\n", 1'000'000'000},
    };
    // At the timescale's own rate one unit is one sample, so #5 must land on sample 5 whatever the
    // unit. The table also varies the space between number and unit, including line breaks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timescale);
        const auto capture =
            ReadVcd(std::string("$timescale ") + c.timescale +
                    " $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n#5 1!\n");
        EXPECT_EQ(capture->SampleRate(), c.rate);
        EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{5}));
    }
}

TEST(VcdReader, TimescalesBeyondTheRateRangeAskForARate) {
    // The rate must be a whole number of hertz that fits 32 bits. 100 ps would be 10 GHz, above
    // 4294967295, and 10 s would be 0.1 Hz, below 1; the others lie further out.
    for (const char* timescale : {"100 ps", "1 ps", "1 fs", "10 s", "100 s"}) {
        SCOPED_TRACE(timescale);
        const std::string text = std::string("$timescale ") + timescale +
                                 " $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n";
        EXPECT_NE(VcdError(text).find("--rate"), std::string::npos);
        ReadOptions options;
        options.rate = 1'000;
        // The same text is read once a rate is given, so the refusal concerns the derived rate and
        // not the timescale itself.
        EXPECT_EQ(ReadVcd(text, options)->SampleRate(), 1'000u);
    }
    EXPECT_EQ(VcdError("$timescale 1 ps $end\n$var wire 1 ! a $end\n$enddefinitions $end\n"),
              "timescale 1 ps means 1000000000000 samples per second, above 4294967295 Hz; give a "
              "sample rate with --rate to resample");
    // One case for each part that can be wrong: a number other than 1, 10 or 100, an unknown unit,
    // a missing number and a fraction.
    for (const char* bad : {"2 ns", "1 xs", "ns", "1.5 ns"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(VcdError(std::string("$timescale ") + bad + " $end\n").find("bad $timescale"),
                  std::string::npos);
    }
}

TEST(VcdReader, RateOptionResamplesTimesExactly) {
    // 1 ns units at 16 MHz: sample = floor(t * 16 / 1000). The pulse from 1000 to 1062
    // lies within sample 16 and leaves no transition.
    ReadOptions options;
    options.rate = 16'000'000;
    const auto capture = ReadVcd(
        "$timescale 1ns $end\n$var wire 1 ! a $end\n$var wire 1 \" b $end\n$enddefinitions $end\n"
        "#0 0! 0\"\n#1000 1!\n#1062 0!\n#1063 1\"\n#2000 1!\n#10000\n",
        options);
    EXPECT_EQ(capture->SampleRate(), 16'000'000u);
    // The last timestamp is resampled like the rest: 10000 * 16 / 1000 = 160, so there are 161
    // samples.
    EXPECT_EQ(capture->SampleCount(), 161u);
    // Both ends of the pulse give 16, as 1062 * 16 / 1000 = 16.992 is rounded down; the rise at
    // 2000 gives 32.
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{32}));
    // One unit later than the fall of `a`, 1063 * 16 / 1000 = 17.008 is already in the next
    // sample, which pins the rounding to the exact border.
    EXPECT_EQ(Transitions(*capture, 1), (std::vector<U64>{17}));

    // Far out, where a double would round: 1 fs units at 3 Hz.
    options.rate = 3;
    const auto far = ReadVcd(
        "$timescale 1 fs $end\n$var wire 1 ! a $end\n$enddefinitions $end\n"
        "#0 0!\n#333333333333333334 1!\n#18446744073709551614 0!\n",
        options);
    // The first time times 3 is 1000000000000000002, just past 1000 * 10^15; one unit less would
    // give sample 999, a difference smaller than a double's step at this size. The second, 2^64 -
    // 2, exceeds 64 bits once multiplied by 3, so the product needs a wider type.
    EXPECT_EQ(Transitions(*far, 0), (std::vector<U64>{1000, 55340}));
    EXPECT_EQ(far->SampleCount(), 55341u);
}

// Files that sigrok-cli writes name their rate in a comment, with timescales that are not
// that rate (100 ps at 16 MHz, 1 ns at 40 MHz) and a final timestamp at the capture's end:
// read as the sessions it writes of the same acquisition.
TEST(VcdReader, AcquisitionsNamingTheirRateReadAsTheSameSession) {
    const std::string fixtures = QUOBE_CAPTURE_FIXTURES;
    for (const char* name : {"acquired-16mhz", "acquired-40mhz"}) {
        SCOPED_TRACE(name);
        const auto session = ReadCapture(fixtures + "/" + name + ".sr", {});
        const auto vcd = ReadCapture(fixtures + "/" + name + ".vcd", {});
        EXPECT_EQ(vcd->SampleRate(), session->SampleRate());
        // A fixed count beside the comparison, so that two readings that are wrong in the same way
        // do not pass.
        EXPECT_EQ(vcd->SampleCount(), 2'000u);
        EXPECT_EQ(vcd->SampleCount(), session->SampleCount());
        // This one must stop the test, since the loop uses the VCD capture's line numbers on the
        // session too.
        ASSERT_EQ(vcd->LineCount(), session->LineCount());
        for (U32 line = 0; line < vcd->LineCount(); ++line) {
            EXPECT_EQ(vcd->InitialLevel(line), session->InitialLevel(line)) << line;
            EXPECT_EQ(Transitions(*vcd, line), Transitions(*session, line)) << line;
        }
        // --rate still wins: 40 MHz read at 20 MHz takes every second sample.
        ReadOptions options;
        options.rate = session->SampleRate() / 2;
        const auto halved = ReadCapture(fixtures + "/" + name + ".vcd", options);
        EXPECT_EQ(halved->SampleRate(), session->SampleRate() / 2);
        // 2,000 samples at half the rate are exactly 1,000: the final timestamp of these files
        // marks the end and adds no sample of its own.
        EXPECT_EQ(halved->SampleCount(), 1'000u);
    }
}

TEST(VcdReader, ACommentNamesTheRateOnlyInAFormThatIsKnownAndExact) {
    struct Case {
        const char* comment;
        U32 rate;  // 0: the comment names none, and the 1 ps timescale is refused
    };
    // The rate must come out as whole hertz within 32 bits: 1.5 MHz is 1,500,000 Hz and accepted,
    // 1.0000005 MHz is 1,000,000.5 Hz and not. 3 GHz fits only an unsigned 32-bit number. The
    // remaining refusals differ from a known form by a full stop, a missing unit or other words.
    const Case cases[] = {
        {"sample rate 16000000 Hz", 16'000'000},
        {"Acquisition with 4/13 channels at 16 MHz", 16'000'000},
        {"Acquisition with 1/1 channels at 1.5 MHz", 1'500'000},
        {"Acquisition with 2/2 channels at 250 kHz", 250'000},
        {"Acquisition with 2/2 channels at 3 GHz", 3'000'000'000},
        {"Acquisition with 2/2 channels at 5 GHz", 0},   // above the range
        {"Acquisition with 2/2 channels at 0.5 Hz", 0},  // not whole hertz
        {"Acquisition with 2/2 channels at 1.0000005 MHz", 0},
        {"Acquisition with 2/2 channels at 16 MHz.", 0},
        {"Acquisition with 2/2 channels at 16", 0},
        {"captured at 16 MHz", 0},
        {"sample rate 0 Hz", 0},
        {"sample rate 16M Hz", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        const std::string text = std::string("$comment ") + c.comment +
                                 " $end\n$timescale 1 ps $end\n$var wire 1 ! a $end\n"
                                 "$enddefinitions $end\n#0 0!\n";
        if (c.rate == 0) {
            // A comment that names no rate leaves the 1 ps timescale in charge. That means 10^12
            // Hz, so the error asking for --rate shows that the comment was passed over.
            EXPECT_NE(VcdError(text).find("--rate"), std::string::npos);
        } else {
            EXPECT_EQ(ReadVcd(text)->SampleRate(), c.rate);
        }
    }
}

TEST(VcdReader, WithoutTimescaleTheRateOptionMakesTimestampsSamples) {
    const std::string text = "$var wire 1 ! a $end\n$enddefinitions $end\n#0 1!\n#7 0!\n";
    EXPECT_EQ(VcdError(text), "the VCD file has no $timescale; give the sample rate with --rate");
    ReadOptions options;
    options.rate = 5'000;
    const auto capture = ReadVcd(text, options);
    EXPECT_EQ(capture->SampleRate(), 5'000u);
    // With no unit to convert from, the timestamp is the sample number itself: #7 is sample 7, not
    // a time scaled by 5,000.
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{7}));
}

TEST(VcdReader, SharedReferenceNamesTakeTheirScopedNames) {
    const auto capture = ReadVcd(
        "$timescale 1 us $end\n"
        "$scope module top $end\n"
        " $scope module spi $end\n  $var wire 1 ! SCK $end\n  $var wire 1 \" MOSI $end\n $upscope "
        "$end\n"
        " $scope module flash $end\n  $var wire 1 # SCK $end\n  $var wire 1 $ data [3] $end\n "
        "$upscope $end\n"
        " $var wire 1 % SCK $end\n"
        "$upscope $end\n"
        "$var wire 1 & CS $end\n"
        "$enddefinitions $end\n#0 0! 0\" 0# 0$ 0% 0&\n#1\n");
    // SCK is declared three times, so each gets its full scope path; names that occur once stay
    // short. The bit index of `data [3]` is joined to its name without the space.
    EXPECT_EQ(LineNames(*capture), (std::vector<std::string>{"top.spi.SCK", "MOSI", "top.flash.SCK",
                                                             "data[3]", "top.SCK", "CS"}));
}

TEST(VcdReader, AliasedCodesDriveEveryLineThatSharesThem) {
    const auto capture = ReadVcd(
        "$timescale 1 us $end\n$scope module a $end\n$var wire 1 ! clk $end\n$upscope $end\n"
        "$scope module b $end\n$var wire 1 ! clk_in $end\n$upscope $end\n$enddefinitions $end\n"
        "#0 0!\n#4 1!\n#9\n");
    // The code `!` is declared twice and makes two lines, each with its own copy of the change at
    // 4.
    ASSERT_EQ(capture->LineCount(), 2u);
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{4}));
    EXPECT_EQ(Transitions(*capture, 1), (std::vector<U64>{4}));
}

// What a selection keeps: the lines it names their transitions (an alias of one of them
// too, by its own line), the rest their counts or nothing; changes of a line that keeps
// nothing are passed over, those of an undeclared code are still an error, and x or z
// states are told only of the lines kept.
TEST(VcdReader, ASelectionKeepsItsLinesAndPassesOverTheRest) {
    const std::string vcd =
        "$timescale 1 us $end\n$var wire 1 ! clk $end\n$var wire 1 \" d $end\n"
        "$scope module a $end\n$var wire 1 ! clk $end\n$upscope $end\n"
        "$var wire 1 # q $end\n$enddefinitions $end\n"
        "#0 0! 0\" x#\n#3 1! 1\"\n#5 0! z#\n#7 0\" 1#\n#9\n";
    struct Case {
        const char* name;
        host::LineSelection selection;
        std::vector<host::LineKeeping> kept;
        std::vector<U64> counts;
        size_t warnings;
    };
    using K = host::LineKeeping;
    const Case cases[] = {
        {"every line",
         {},
         {K::Transitions, K::Transitions, K::Transitions, K::Transitions},
         {2, 2, 2, 1},
         1},
        {"the alias alone",
         {K::Nothing, {2}},
         {K::Nothing, K::Nothing, K::Transitions, K::Nothing},
         {0, 0, 2, 0},
         0},
        {"one line, the rest counted",
         {K::Count, {1}},
         {K::Count, K::Transitions, K::Count, K::Count},
         {2, 2, 2, 1},
         1},
        {"no line",
         {K::Nothing, {}},
         {K::Nothing, K::Nothing, K::Nothing, K::Nothing},
         {0, 0, 0, 0},
         0},
        {"a line past the end",
         {K::Nothing, {1, 9}},
         {K::Nothing, K::Transitions, K::Nothing, K::Nothing},
         {0, 2, 0, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadOptions options;
        // The selection is asked for with all names already settled: the second clk is offered as
        // "a.clk", and aliases are counted as lines of their own.
        options.select = [&c](const host::LineNames& names) {
            EXPECT_EQ(names.Count(), 4u);
            EXPECT_EQ(names.Name(2), "a.clk");
            return c.selection;
        };
        Warnings warnings;
        const auto capture = ReadVcd(vcd, options, &warnings);
        ASSERT_EQ(capture->LineCount(), 4u);
        EXPECT_EQ(capture->SampleCount(), 10u);
        for (U32 line = 0; line < 4; ++line) {
            EXPECT_EQ(capture->Kept(line), c.kept[line]) << line;
            EXPECT_EQ(capture->TransitionCount(line), c.counts[line]) << line;
        }
        if (c.kept[2] == K::Transitions) {
            EXPECT_EQ(Transitions(*capture, 2), (std::vector<U64>{3, 5}));
        }
        // A line that is only counted has no transitions to list, although TransitionCount() above
        // gives 2 for it.
        EXPECT_EQ(Transitions(*capture, 0).size(), c.kept[0] == K::Transitions ? 2u : 0u);
        EXPECT_EQ(warnings.lines.size(), c.warnings);
        // Cuts the final "#9\n", three characters, and puts a change of the undeclared code `$`
        // before it. The error must come for every selection, even the one that keeps no line.
        const std::string undeclared = vcd.substr(0, vcd.size() - 3) + "1$\n#9\n";
        options.select = [&c](const host::LineNames&) { return c.selection; };
        EXPECT_NE(VcdError(undeclared, options).find("undeclared identifier \"$\""),
                  std::string::npos);
    }
}

// The index of a header's names holds them end to end, each found by its number, up to a
// bound past which the header is refused with the kind of name that overflowed.
TEST(VcdReader, TheNameIndexIsBounded) {
    // "clk" and "mosi" take 7 of the 10 bytes, so "miso" would bring the text to 11 and is
    // refused. The empty name adds no text but still gets a number.
    capture::TextArena names("wire names", 10);
    EXPECT_EQ(names.Add("clk"), 0u);
    EXPECT_EQ(names.Add(""), 1u);
    EXPECT_EQ(names.Add("mosi"), 2u);
    EXPECT_EQ(names.At(0), "clk");
    EXPECT_EQ(names.At(1), "");
    EXPECT_EQ(names.At(2), "mosi");
    try {
        names.Add("miso");
        ADD_FAILURE() << "no error past the bound";
    } catch (const CaptureError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::Malformed);
        EXPECT_STREQ(e.what(),
                     "the VCD header's wire names take more than 10 bytes; this reader keeps at "
                     "most that");
    }
    // The refused name leaves the index as it was.
    EXPECT_EQ(names.Count(), 3u);
}

TEST(VcdReader, UnknownStatesReadLowWithOneWarningPerLine) {
    Warnings warnings;
    const auto capture = ReadVcd(
        "$timescale 1 us $end\n$var wire 1 ! a $end\n$var wire 1 \" b $end\n"
        "$var wire 1 # c $end\n$var wire 1 $ d $end\n$enddefinitions $end\n"
        "#0 $dumpvars x! 1\" 1# $end\n"
        "#2 1! z\" X#\n#3 x! 1\" Z#\n#4 0! U\" h$\n#5 -! l$\n#6\n",
        {}, &warnings);
    // The x at 0 is a low start, not a missing level, so the first transition of `a` is its rise
    // at 2. The later 0 and `-` find it low already and add none.
    EXPECT_EQ(capture->InitialLevel(0), BIT_LOW);
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{2, 3}));
    EXPECT_EQ(Transitions(*capture, 1), (std::vector<U64>{2, 3, 4}));
    EXPECT_EQ(Transitions(*capture, 2), (std::vector<U64>{2}));
    // `h` and `l` are read as high and low.
    EXPECT_EQ(Transitions(*capture, 3), (std::vector<U64>{4, 5}));  // no value at 0: low
    // The order is that of each wire's first unknown sample: a and d at 0, d because it has no
    // value there, then b and c at 2. Wire a is unknown again at 3 and 5 without a second warning.
    EXPECT_EQ(warnings.lines, (std::vector<std::string>{
                                  "wire a is x, z or unknown at some samples; read as low",
                                  "wire d is x, z or unknown at some samples; read as low",
                                  "wire b is x, z or unknown at some samples; read as low",
                                  "wire c is x, z or unknown at some samples; read as low",
                              }));
}

TEST(VcdReader, VectorAndRealVariablesAreSkippedWithAWarning) {
    Warnings warnings;
    const auto capture = ReadVcd(
        "$timescale 1 ns $end\n$scope module top $end\n$var wire 8 # data [7:0] $end\n"
        "$var real 64 % level $end\n$var wire 1 ! clk $end\n$upscope $end\n$enddefinitions $end\n"
        "#0 b00000000 # r0.5 % 0!\n#3 b1010 # b1 ! R1.25 %\n#8 B0 !\n#9\n",
        {}, &warnings);
    ASSERT_EQ(capture->LineCount(), 1u);
    // A scalar wire may also be set in the vector form: `b1 !` raises it at 3 and `B0 !` lowers it
    // at 8. Changes of the skipped variables are passed over, not reported as undeclared.
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{3, 8}));
    EXPECT_EQ(warnings.lines, (std::vector<std::string>{
                                  "vector wire top.data[7:0] (8 bits) is not supported; skipped",
                                  "real variable top.level is not a logic line; skipped"}));
    // Skipping must not end in a capture without lines: if nothing but vectors is declared, the
    // file is refused.
    EXPECT_EQ(VcdError("$timescale 1 ns $end\n$var wire 4 ! bus $end\n$enddefinitions $end\n"),
              "the VCD file declares no scalar wires");
}

// sigrok-cli writes the values of analog channels as text among the VCD lines unless told
// the logic channels with -C: the same acquisition reads as without them, with one warning.
TEST(VcdReader, AnalogTextLinesOfAnAcquisitionArePassedOverWithOneWarning) {
    const std::string fixtures = QUOBE_CAPTURE_FIXTURES;
    Warnings warnings;
    const auto mixed = ReadCapture(fixtures + "/analog-text.vcd", {}, warnings.Callback());
    const auto logic = ReadCapture(fixtures + "/logic-only.vcd", {});
    EXPECT_EQ(mixed->SampleRate(), logic->SampleRate());
    EXPECT_EQ(mixed->SampleCount(), logic->SampleCount());
    // Equal names imply equal line counts, which the loop below needs to index both captures.
    ASSERT_EQ(LineNames(*mixed), LineNames(*logic));
    for (U32 line = 0; line < mixed->LineCount(); ++line) {
        EXPECT_EQ(mixed->InitialLevel(line), logic->InitialLevel(line)) << line;
        EXPECT_EQ(Transitions(*mixed, line), Transitions(*logic, line)) << line;
    }
    // However many text lines were passed over, there is one warning, which names the analog
    // channels together and the logic channels to ask for.
    EXPECT_EQ(warnings.lines,
              (std::vector<std::string>{
                  "passed over the text lines of analog channels A0, A1, which are not VCD; the "
                  "logic channels are read. sigrok-cli leaves them out when told the logic "
                  "channels with -C D0,D1,D2,D3"}));
}

TEST(VcdReader, AnAnalogLineIsAWordEndingInAColonThatNamesNoWire) {
    // A wire whose code is a colon makes `1:` ambiguous: it looks like a label, but is a change of
    // wire b.
    const std::string header =
        "$timescale 1 us $end\n$var wire 1 ! a $end\n$var wire 1 : b $end\n"
        "$enddefinitions $end\n#0 0! 0:\n";
    const struct {
        std::string body;
        std::vector<U64> a, b;
        size_t warnings;
    } cases[] = {
        // "1:" changes wire b, whose code is a colon.
        {"#4 1! 1:\n#6\n", {4}, {4}, 0},
        // Names of every kind, a line with nothing after its label, and values that look
        // like changes ("1!") are passed over whole.
        {"#4 1!\nA0: -10.0000 V DC\nx3: 1! 1:\nA10:\n#6 0!\n#8\n", {4, 6}, {}, 1},
        // An analog line between changes of one sample.
        {"#4 1!\nA0: 3.0902 V DC\n1:\n#6\n", {4}, {4}, 1},
    };
    // In the second case `x3:` could pass for an unknown value of a code `3:`, and the `1:` behind
    // it for a change of b. The empty list for b shows that the rest of a labelled line is
    // dropped. In the third, `1:` on its own line after an analog line is a change again, still at
    // sample 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Warnings warnings;
        const auto capture = ReadVcd(header + c.body, {}, &warnings);
        EXPECT_EQ(Transitions(*capture, 0), c.a);
        EXPECT_EQ(Transitions(*capture, 1), c.b);
        EXPECT_EQ(warnings.lines.size(), c.warnings);
    }
}

TEST(VcdReader, FirstTimestampAfterZeroLeavesTheValuesBeforeItAtSampleZero) {
    const auto capture = ReadVcd(
        "$timescale 1 us $end\n$var wire 1 ! a $end\n$enddefinitions $end\n1!\n#100 0!\n#150 1!\n");
    // The value before the first timestamp becomes the initial level, and time is not shifted to
    // start at #100: transitions stay at 100 and 150.
    EXPECT_EQ(capture->InitialLevel(0), BIT_HIGH);
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{100, 150}));
    EXPECT_EQ(capture->SampleCount(), 151u);

    const auto untimed =
        ReadVcd("$timescale 1 us $end\n$var wire 1 ! a $end\n$enddefinitions $end\n1!\n");
    // Without a timestamp the values still describe one sample, number 0.
    EXPECT_EQ(untimed->SampleCount(), 1u);
    EXPECT_EQ(untimed->InitialLevel(0), BIT_HIGH);
}

TEST(VcdReader, BrokenFilesGiveOneClearLine) {
    const std::string header = "$timescale 1 ns $end\n$var wire 1 ! a $end\n$enddefinitions $end\n";
    // 2^64 - 1 is refused though it fits 64 bits, as the sample count is one more than the last
    // sample. In `hello` the `h` is taken as a value, which leaves `ello` as the code, whereas `7`
    // is no value at all.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {header + "#0 0!\n#10 1!\n#5 0!\n", "timestamp #5 at line 6 is before #10"},
        {header + "#18446744073709551615\n",
         "timestamp #18446744073709551615 at line 4 is too large"},
        {header + "#99999999999999999999999\n",
         "timestamp #99999999999999999999999 at line 4 is too large"},
        {header + "#12a\n", "bad timestamp \"#12a\" at line 4"},
        {header + "#\n", "timestamp \"#\" at line 4 has no number"},
        {header + "#0 1?\n", "value change at line 4 for undeclared identifier \"?\""},
        {header + "#0 1\n", "a value change at line 4 has no identifier code"},
        {header + "#0 b101\n", "the value at line 4 has no identifier code"},
        {header + "#0 hello\n", "value change at line 4 for undeclared identifier \"ello\""},
        {header + "#0 7!\n", "unexpected \"7!\" at line 4"},
        {header + "$comment never ends\n", "$comment at line 4 has no $end"},
        {"$timescale 1 ns $end\n$var wire 1 ! a $end\n", "the header ends without $enddefinitions"},
        {"$timescale 1 ns $end\n$enddefinitions $end\n#0\n",
         "the VCD file declares no scalar wires"},
        {"$var wire ! a $end\n$enddefinitions $end\n",
         "$var at line 1 needs a type, width, code and name"},
        {"$var wire x ! a $end\n$enddefinitions $end\n", "$var at line 1 has a bad width \"x\""},
        {"$upscope $end\n", "$upscope at line 1 closes no $scope"},
        {"$timescale 1 ns\n", "$timescale at line 1 has no $end"},
        {"hello\n", "unexpected \"hello\" at line 1 in the VCD header"},
        {"", "the header ends without $enddefinitions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The whole message is compared. No expected message is empty, so the empty string
        // VcdError returns when nothing is thrown cannot match.
        EXPECT_EQ(VcdError(c.text), c.message);
    }
}

TEST(VcdReader, ResampledTimeThatOverflowsIsAnError) {
    ReadOptions options;
    // The timestamp alone fits 64 bits, but 10^10 seconds at 4 * 10^9 Hz are 4 * 10^19 samples,
    // beyond the limit of about 1.8 * 10^19. The check must therefore be made on the resampled
    // value.
    options.rate = 4'000'000'000u;
    EXPECT_EQ(VcdError("$timescale 1 s $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n"
                       "#10000000000 1!\n",
                       options),
              "timestamp #10000000000 at line 5 is too large");
}

TEST(VcdReader, LargeFileIsReadAcrossManyChunks) {
    // About 5 MiB of changes with long identifier codes, so that words straddle the reads.
    std::string text = "$timescale 1 ns $end\n";
    // Codes of different lengths vary the length of the lines, so that read borders fall at
    // different places within words.
    const std::vector<std::string> codes{"longcode_a", "longcode_bb", "!"};
    for (size_t i = 0; i < codes.size(); ++i)
        text += "$var wire 1 " + codes[i] + " w" + std::to_string(i) + " $end\n";
    text += "$enddefinitions $end\n#0 0longcode_a 0longcode_bb 0!\n";
    std::vector<std::vector<U64>> expected(3);
    std::vector<int> level(3, 0);
    // Timestamps go up in steps of 3, and some have no change after them, such as #3 for t = 1.
    for (U64 t = 1; text.size() < (size_t{5} << 20); ++t) {
        text += '#';
        text += std::to_string(t * 3) + "\n";
        for (size_t i = 0; i < 3; ++i) {
            // Wire 0 changes at even t, wire 1 at multiples of 3 and wire 2 at t = 2, 6, 10 and so
            // on. At t = 2 wires 0 and 2 both change under #6.
            if ((t * 7 + i * 3) % (i + 2) == 0) {
                // The level is flipped before it is written, so each change in the text is a real
                // one and `expected` needs no filtering.
                level[i] ^= 1;
                expected[i].push_back(t * 3);
                text += std::to_string(level[i]) + codes[i] + "\n";
            }
        }
    }
    const auto capture = ReadVcd(text);
    // A word cut or lost at a read border would shift or drop an entry, so the complete lists are
    // compared rather than their sizes.
    for (U32 i = 0; i < 3; ++i) EXPECT_EQ(Transitions(*capture, i), expected[i]) << i;
}

}  // namespace
}  // namespace capture_test
