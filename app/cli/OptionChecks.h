// Checks of option values as the parser reads them, with messages in the program's words
// (the parser puts the option's name in front):
//   --samples: -5 is out of range; the sample count is a whole number from 1 to 1000000000
//   --rate: "fast" is not a number; the sample rate is a whole number from 1 to 4294967295
//   --cpol: 2 is out of range; the clock polarity is 0 or 1
//   --base: "oct" is not offered; the number base is hex, dec, bin or ascii
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/ListText.h"
#include "host/types/AnalyzerTypes.h"

namespace app {

// The host's sample rates are 32-bit numbers of hertz.
inline constexpr U64 kMaxSampleRate = 0xFFFFFFFFu;

// What a count option holds: "the sample count" and its bounds.
struct CountRange {
    std::string what;
    U64 min;
    U64 max;
};

// A transform that reads a count as app/cli/CountText.h does (16M, 1.5e6), refuses what is
// not a whole number within the range and hands the parser plain decimal digits.
CLI::Validator CountOption(const CountRange& range);

// A transform from the offered names, in the order the message lists them, to their
// values.
template <typename T>
CLI::Validator ChoiceOption(const std::vector<std::pair<std::string, T>>& choices,
                            const std::string& what);

template <typename T>
CLI::Validator ChoiceOption(const std::vector<std::pair<std::string, T>>& choices,
                            const std::string& what) {
    std::vector<std::string> names;
    for (const auto& choice : choices) names.push_back(choice.first);
    const std::string refusal = "is not offered; " + what + " is " + ListText(names, "or");
    return CLI::Validator(
        [choices, refusal](std::string& value) {
            for (const auto& [name, choice] : choices) {
                if (name == value) {
                    value = std::to_string(static_cast<long long>(choice));
                    return std::string();
                }
            }
            return "\"" + value + "\" " + refusal;
        },
        "");
}

}  // namespace app
