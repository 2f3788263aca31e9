// The request target of the serve API read with bounds, and JSON text: the path and the
// query split and percent-decoded, the numbers of the query checked against their ranges.
// A value that breaks a rule is a BadRequest, which the API answers with 400.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace app::serve {

inline constexpr std::size_t kMaxPath = 256;
inline constexpr std::size_t kMaxValue = 1024;
inline constexpr std::size_t kMaxParameters = 16;

struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits "/path?a=1&b=x%20y" into the path and the decoded values; false with `error` set
// when the target is too long, badly encoded, or names a parameter twice.
bool SplitTarget(const std::string& target, std::string& path,
                 std::map<std::string, std::string>& query, std::string& error);

// The unsigned integer `name` of the query, within [low, high]; `fallback` when absent
// (BadRequest when absent without one, or malformed, or out of range).
std::uint64_t QueryNumber(const std::map<std::string, std::string>& query, const std::string& name,
                          std::uint64_t low, std::uint64_t high,
                          std::optional<std::uint64_t> fallback = std::nullopt);
// The text `name`, or `fallback`.
std::string QueryText(const std::map<std::string, std::string>& query, const std::string& name,
                      const std::string& fallback = {});

// A JSON string literal of `text`: control characters escaped, bytes that are not UTF-8 as
// U+FFFD.
std::string JsonQuoted(const std::string& text);

}  // namespace app::serve
