#include "app/decode/LineResolver.h"

#include <charconv>
#include <vector>

#include "app/cli/AppError.h"
#include "app/cli/ListText.h"
#include "app/cli/NearestNames.h"
#include "host/model/Capture.h"

namespace app {

namespace {

bool ParseIndex(const std::string& value, U32& index) {
    if (value.empty()) return false;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, index);
    return ec == std::errc() && ptr == end;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::vector<std::string> LineNames(const host::Capture& capture) {
    std::vector<std::string> names;
    for (U32 line = 0; line < capture.LineCount(); ++line) names.push_back(capture.LineName(line));
    return names;
}

std::string LineList(const host::Capture& capture) {
    std::string list;
    for (const std::string& name : LineNames(capture)) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return list.empty() ? "none" : list;
}

// "lines 0 and 2"
std::string IndexList(const std::vector<U32>& lines) {
    std::vector<std::string> indexes;
    for (U32 line : lines) indexes.push_back(std::to_string(line));
    return "lines " + ListText(indexes, "and");
}

template <typename Match>
std::vector<U32> LinesWhere(const host::Capture& capture, Match matches) {
    std::vector<U32> lines;
    for (U32 line = 0; line < capture.LineCount(); ++line) {
        if (matches(capture.LineName(line))) lines.push_back(line);
    }
    return lines;
}

}  // namespace

U32 FindCaptureLine(const host::Capture& capture, const std::string& capture_path,
                    const std::string& flag, const std::string& value) {
    const std::string where = capture_path + ": " + flag + " " + value + ": ";
    const std::vector<U32> exact =
        LinesWhere(capture, [&](const std::string& name) { return name == value; });
    if (exact.size() == 1) return exact.front();
    if (exact.size() > 1) {
        ThrowUsage(where + IndexList(exact) + (exact.size() == 2 ? " are both" : " are all") +
                   " named \"" + value + "\"; give the index of the one meant");
    }
    const std::vector<U32> folded =
        LinesWhere(capture, [&](const std::string& name) { return SameIgnoringCase(name, value); });
    if (folded.size() == 1) return folded.front();
    U32 index = 0;
    if (ParseIndex(value, index) && index < capture.LineCount()) return index;
    if (folded.size() > 1) {
        ThrowUsage(where + IndexList(folded) +
                   " match it when case is ignored; give the exact name or the index of the one "
                   "meant");
    }
    const std::vector<std::string> nearest = NearestNames(value, LineNames(capture));
    const std::string suggestion =
        nearest.empty() ? "" : " (did you mean " + ListText(nearest, "or") + "?)";
    ThrowUsage(capture_path + ": no line \"" + value + "\" for " + flag + suggestion +
               "; the capture's lines are: " + LineList(capture));
}

U32 ParseLineIndex(const std::string& flag, const std::string& value, U32 limit) {
    U32 index = 0;
    const bool digits =
        !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) ThrowUsage(flag + " " + value + ": give the line's 0-based index");
    if (!ParseIndex(value, index) || index >= limit) {
        ThrowUsage(flag + " " + value + ": the line index must be below " + std::to_string(limit));
    }
    return index;
}

}  // namespace app
