// Raw binary samples and the choice of format.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "capture/CaptureReader.h"

namespace capture_test {
namespace {

using capture::Format;
using capture::ReadCapture;
using capture::ReadOptions;

// Covers captures given as bare bytes, where the caller has to supply the rate and the sample
// size, and the rules that pick a format for a path. The reading tests write random bytes to a
// file, read them back with both options set and compare each line with a plain decoding of the
// same bits. Others check the warning about leftover bytes and the errors for missing options or
// an unknown format.
ReadOptions Raw(U32 rate, U32 unitsize) {
    ReadOptions options;
    options.rate = rate;
    options.unitsize = unitsize;
    return options;
}

TEST(RawReader, EveryBitIsALineNamedByItsIndex) {
    ScratchDir dir;
    // 100,003 samples of 3 bytes, which gives 24 lines.
    const std::string samples = RandomBytes(3 * 100'003, 5, 40);
    const std::string path = dir.File("capture.bin");
    WriteFile(path, samples);
    const auto capture = ReadCapture(path, Raw(25'000'000, 3));
    EXPECT_EQ(capture->SampleRate(), 25'000'000u);
    EXPECT_EQ(capture->SampleCount(), 100'003u);
    ASSERT_EQ(capture->LineCount(), 24u);
    for (U32 line = 0; line < 24; ++line) {
        EXPECT_EQ(capture->LineName(line), std::to_string(line));
        const BitLine expected = DecodeBit(samples, 3, line);
        EXPECT_EQ(capture->InitialLevel(line), expected.initial);
        EXPECT_EQ(Transitions(*capture, line), expected.transitions) << line;
    }
}

// Bytes past the last whole sample are told, so that a unitsize that does not fit the
// input, or an input cut inside a sample, does not pass unseen; the whole samples read.
TEST(RawReader, BytesThatMakeNoWholeSampleAreToldAndIgnored) {
    // 13 bytes of unitsize 4 are 3 samples and 1 byte over; 11 bytes are 2 samples and 3 over. An
    // input shorter than one sample reads as an empty capture and not as an error. The wording
    // changes between singular and plural.
    const struct {
        size_t bytes;
        U32 unitsize;
        U64 samples;
        std::vector<std::string> warnings;
    } cases[] = {
        {12, 4, 3, {}},
        {13, 4, 3, {"the last 1 byte does not make a whole sample of 4 bytes and is ignored"}},
        {11, 4, 2, {"the last 3 bytes do not make a whole sample of 4 bytes and are ignored"}},
        {2, 3, 0, {"the last 2 bytes do not make a whole sample of 3 bytes and are ignored"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes of unitsize " + std::to_string(c.unitsize));
        ScratchDir dir;
        const std::string path = dir.File("capture.bin");
        WriteFile(path, RandomBytes(c.bytes, 9));
        Warnings warnings;
        const auto capture = ReadCapture(path, Raw(1000, c.unitsize), warnings.Callback());
        EXPECT_EQ(capture->SampleCount(), c.samples);
        // The whole list is compared, so 12 bytes of unitsize 4 must give no warning at all.
        EXPECT_EQ(warnings.lines, c.warnings);
    }
}

TEST(RawReader, RateAndUnitsizeAreRequired) {
    ScratchDir dir;
    const std::string path = dir.File("capture.raw");
    WriteFile(path, "\1\2\3");
    ReadOptions options;
    // Raw is forced by the option, so the missing unitsize is met by the raw reader and not by the
    // choice of format.
    options.format = Format::Raw;
    options.rate = 1000;
    try {
        ReadCapture(path, options);
        FAIL();
    } catch (const capture::CaptureError& e) {
        EXPECT_EQ(e.Kind(), capture::ErrorKind::Malformed);
        EXPECT_STREQ(e.what(),
                     "raw samples need a sample rate and a unitsize (--rate, --unitsize)");
    }
}

// Each expectation sets one rule against a weaker one, so reordering the checks in the chooser
// breaks at least one of them.
TEST(ChooseFormat, OptionThenExtensionThenRawOptionsThenContent) {
    ScratchDir dir;
    // The extension says nothing about the format, so only the content can show that this is an
    // archive.
    const std::string zip = dir.File("session.bin");
    WriteZip(zip, {{"metadata", "x"}});
    const std::string vcd = dir.File("waves.txt");
    // White space before the first keyword must not hide a VCD file.
    WriteFile(vcd, "\n  $timescale 1 ns $end\n");
    const std::string other = dir.File("other.dat");
    WriteFile(other, "hello");

    ReadOptions vcd_option;
    vcd_option.format = Format::Vcd;
    EXPECT_EQ(capture::ChooseFormat(zip, vcd_option), Format::Vcd);
    // This file does not exist: the extension decides without opening it, in either letter case.
    EXPECT_EQ(capture::ChooseFormat(dir.File("a.SR"), {}), Format::Sigrok);
    EXPECT_EQ(capture::ChooseFormat(dir.File("a.vcd"), Raw(1, 1)), Format::Vcd);
    EXPECT_EQ(capture::ChooseFormat(other, Raw(1, 1)), Format::Raw);
    EXPECT_EQ(capture::ChooseFormat(zip, {}), Format::Sigrok);
    EXPECT_EQ(capture::ChooseFormat(vcd, {}), Format::Vcd);
    // With "-" there is no extension to go by; it is taken as VCD unless the raw options are
    // given.
    EXPECT_EQ(capture::ChooseFormat("-", {}), Format::Vcd);
    EXPECT_EQ(capture::ChooseFormat("-", Raw(1, 1)), Format::Raw);
    try {
        capture::ChooseFormat(other, {});
        FAIL();
    } catch (const capture::CaptureError& e) {
        EXPECT_EQ(e.Kind(), capture::ErrorKind::Malformed);
        EXPECT_STREQ(e.what(),
                     "unknown capture format: name it .sr or .vcd, or give --rate and --unitsize "
                     "for raw samples");
    }
}

}  // namespace
}  // namespace capture_test
