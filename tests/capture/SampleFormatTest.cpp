// Sample rates as capture files write them.
#include <gtest/gtest.h>

#include "capture/CaptureError.h"
#include "capture/SampleFormat.h"

namespace capture_test {
namespace {

// Checks the conversion between the text of a sample rate and a whole number of Hz in a U32. One
// table lists accepted spellings, one lists rejected texts with their exact messages, and the last
// formats rates and parses the result back. A text has to give a whole rate from 1 to
// 4,294,967,295 Hz once its unit is applied.
TEST(SampleRate, ParsesNumbersWithUnits) {
    const struct {
        const char* text;
        U32 rate;
    } cases[] = {
        {"16 MHz", 16'000'000},
        {"1 kHz", 1'000},
        {"500000", 500'000},
        {"1.5 MHz", 1'500'000},
        {"400kHz", 400'000},
        {" 2 GHz ", 2'000'000'000},
        {"12 Hz", 12},
        {"0.25 kHz", 250},
        {"4.294967295 GHz", 4'294'967'295u},
        {"1.000000 MHz", 1'000'000},
        {"10 mhz", 10'000'000},
        {"3 k", 3'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(capture::ParseSampleRate(c.text), c.rate);
    }
}

TEST(SampleRate, RejectsWhatIsNoWholePositiveRate) {
    // The value is judged after scaling: 1.0000000001 GHz is 1,000,000,000.1 Hz and so not whole,
    // while 5 GHz is whole but too large for a U32.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "sample rate is empty"},
        {"0", "sample rate is 0"},
        {"0 MHz", "sample rate is 0"},
        {"abc", "sample rate \"abc\" is not a number with an optional unit (Hz, kHz, MHz, GHz)"},
        {"16 MHzz",
         "sample rate \"16 MHzz\" is not a number with an optional unit (Hz, kHz, MHz, GHz)"},
        {"-5", "sample rate \"-5\" is not a number with an optional unit (Hz, kHz, MHz, GHz)"},
        {"1.5", "sample rate \"1.5\" is not a whole number of Hz"},
        {"1.0000000001 GHz", "sample rate \"1.0000000001 GHz\" is not a whole number of Hz"},
        {"5 GHz", "sample rate \"5 GHz\" is above 4294967295 Hz"},
        {"99999999999999999999999",
         "sample rate \"99999999999999999999999\" is above 4294967295 Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            capture::ParseSampleRate(c.text);
            // ADD_FAILURE does not return as FAIL would, so the remaining rows still run.
            ADD_FAILURE();
        } catch (const capture::CaptureError& e) {
            EXPECT_EQ(e.Kind(), capture::ErrorKind::Malformed);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(SampleRate, FormatsExactlyAndParsesBack) {
    // The text uses the largest unit that divides the rate evenly: 1,500,000 becomes 1500 kHz, not
    // 1.5 MHz, and 12,345 stays in Hz.
    const struct {
        U32 rate;
        const char* text;
    } cases[] = {{16'000'000, "16 MHz"},   {400'000, "400 kHz"},
                 {1'500'000, "1500 kHz"},  {12'345, "12345 Hz"},
                 {2'000'000'000, "2 GHz"}, {4'294'967'295u, "4294967295 Hz"}};
    for (const auto& c : cases) {
        EXPECT_EQ(capture::FormatSampleRate(c.rate), c.text);
        EXPECT_EQ(capture::ParseSampleRate(c.text), c.rate);
    }
}

}  // namespace
}  // namespace capture_test
