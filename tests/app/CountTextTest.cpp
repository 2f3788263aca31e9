// ReadCount: the forms of a count that are read, exactly, and those that are refused.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/cli/CountText.h"

namespace apptest {
namespace {

using Fault = app::CountReading::Fault;

// `value` matters only when `fault` is None; the refused forms leave it at 0.
struct CountCase {
    std::string text;
    Fault fault;
    U64 value = 0;
};

// The quotes make an empty text and a leading space visible in a failure message.
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class CountTextCase : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountTextCase, ReadsExactly) {
    const app::CountReading reading = app::ReadCount(GetParam().text);
    EXPECT_EQ(reading.fault, GetParam().fault);
    // After a fault only its kind is checked, so nothing is required of the value that comes with
    // it.
    if (GetParam().fault == Fault::None) {
        EXPECT_EQ(reading.value, GetParam().value);
    }
}

// Exponent and fraction combine before the value is judged: 1.6e7 is 16 with six zeros, 120e-1 is
// 12, and 1.2345k is 1234.5 and so not whole. Wholeness is judged before the sign, so -1.5 is
// NotWhole while -5 is Negative, and -0 is plain 0. The largest count is 18446744073709551615 and
// one more is TooLarge; a double cannot hold that limit exactly, so the digits have to be read as
// integers. A zero stays 0 under a huge exponent. Suffixes are k, K, M and G; a small m is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, CountTextCase,
    ::testing::Values(
        CountCase{"0", Fault::None, 0}, CountCase{"16000000", Fault::None, 16'000'000},
        CountCase{"16M", Fault::None, 16'000'000}, CountCase{"16e6", Fault::None, 16'000'000},
        CountCase{"1.6e7", Fault::None, 16'000'000}, CountCase{"1.6E+7", Fault::None, 16'000'000},
        CountCase{"1.5e6", Fault::None, 1'500'000}, CountCase{"2.5k", Fault::None, 2'500},
        CountCase{"2.5K", Fault::None, 2'500}, CountCase{"1G", Fault::None, 1'000'000'000},
        CountCase{"1e-0", Fault::None, 1}, CountCase{"120e-1", Fault::None, 12},
        CountCase{"1.00", Fault::None, 1}, CountCase{".5k", Fault::None, 500},
        CountCase{"1.50k", Fault::None, 1'500}, CountCase{"5.", Fault::None, 5},
        CountCase{"007", Fault::None, 7}, CountCase{"-0", Fault::None, 0},
        CountCase{"0e99999", Fault::None, 0},
        CountCase{"18446744073709551615", Fault::None, ~U64{0}},
        CountCase{"1.8446744073709551615e19", Fault::None, ~U64{0}},
        CountCase{"1.5", Fault::NotWhole}, CountCase{"1.2345k", Fault::NotWhole},
        CountCase{"1e-1", Fault::NotWhole}, CountCase{"5e-99999", Fault::NotWhole},
        CountCase{"-1.5", Fault::NotWhole}, CountCase{"-5", Fault::Negative},
        CountCase{"-1k", Fault::Negative}, CountCase{"18446744073709551616", Fault::TooLarge},
        CountCase{"2e19", Fault::TooLarge}, CountCase{"1e99999", Fault::TooLarge},
        CountCase{"", Fault::NotANumber}, CountCase{"-", Fault::NotANumber},
        CountCase{".", Fault::NotANumber}, CountCase{"k", Fault::NotANumber},
        CountCase{"16X", Fault::NotANumber}, CountCase{"16 M", Fault::NotANumber},
        CountCase{"16m", Fault::NotANumber}, CountCase{"16MHz", Fault::NotANumber},
        CountCase{"16MM", Fault::NotANumber}, CountCase{"1e", Fault::NotANumber},
        CountCase{"1e+", Fault::NotANumber}, CountCase{"+5", Fault::NotANumber},
        CountCase{" 5", Fault::NotANumber}, CountCase{"0x10", Fault::NotANumber},
        CountCase{"nan", Fault::NotANumber}, CountCase{"inf", Fault::NotANumber}));

}  // namespace
}  // namespace apptest
