/*
 * Turns the text given for a line option into a line index. FindCaptureLine tries it as a name in
 * the capture and then as a number, while ParseLineIndex takes only a number and checks it against
 * a limit. Both end in a usage error when nothing fits.
 */
#include "app/LineResolver.h"

#include <charconv>

#include "app/AppError.h"
#include "host/Capture.h"

namespace app {

namespace {

bool ParseIndex(const std::string& value, U32& index) {
    if (value.empty()) return false;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, index);
    // The whole text has to be a number that fits: "3x" stops before the end and a too large
    // number sets ec, so both fail.
    return ec == std::errc() && ptr == end;
}

std::string LineList(const host::Capture& capture) {
    std::string list;
    for (U32 line = 0; line < capture.LineCount(); ++line) {
        if (!list.empty()) list += ", ";
        list += capture.LineName(line);
    }
    return list.empty() ? "none" : list;
}

}  // namespace

U32 FindCaptureLine(const host::Capture& capture, const std::string& capture_path,
                    const std::string& flag, const std::string& value) {
    const int by_name = capture.FindLine(value);
    // With lines "2", "CLK" and "CS", the value "2" gives index 0, not 2.
    if (by_name >= 0) return static_cast<U32>(by_name);
    U32 index = 0;
    if (ParseIndex(value, index) && index < capture.LineCount()) return index;
    ThrowUsage(capture_path + ": no line \"" + value + "\" for " + flag +
               "; the capture's lines are: " + LineList(capture));
}

U32 ParseLineIndex(const std::string& flag, const std::string& value, U32 limit) {
    U32 index = 0;
    if (!ParseIndex(value, index)) {
        ThrowUsage(flag + " " + value + ": give the line's 0-based index");
    }
    if (index >= limit) {
        ThrowUsage(flag + " " + value + ": the line index must be below " + std::to_string(limit));
    }
    return index;
}

}  // namespace app
