#include "app/cli/OptionChecks.h"

#include "app/cli/CountText.h"

namespace app {

namespace {

// "0 or 1", "a whole number from 1 to 64"
std::string RangeText(const CountRange& range) {
    if (range.max == range.min + 1) {
        return std::to_string(range.min) + " or " + std::to_string(range.max);
    }
    return "a whole number from " + std::to_string(range.min) + " to " + std::to_string(range.max);
}

}  // namespace

CLI::Validator CountOption(const CountRange& range) {
    const std::string expected = range.what + " is " + RangeText(range);
    return CLI::Validator(
        [range, expected](std::string& value) {
            using Fault = CountReading::Fault;
            const CountReading reading = ReadCount(value);
            switch (reading.fault) {
                case Fault::None:
                    if (reading.value < range.min || reading.value > range.max) break;
                    value = std::to_string(reading.value);
                    return std::string();
                case Fault::NotANumber:
                    return "\"" + value + "\" is not a number; " + expected;
                case Fault::NotWhole:
                    return value + " is not a whole number; " + expected;
                case Fault::Negative:
                case Fault::TooLarge:
                    break;
            }
            return value + " is out of range; " + expected;
        },
        "");
}

}  // namespace app
