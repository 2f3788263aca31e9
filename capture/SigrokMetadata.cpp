/*
 * Turns INI text into a SigrokMetadata, or throws at the first thing found missing or out of
 * range. ReadSection gathers the keys of one section into a map, and ParseSigrokMetadata then
 * looks them up and checks them in a fixed order: capture file, rate, unitsize, probes. The
 * unitsize must come before the probes because it bounds their numbers.
 */
#include "capture/SigrokMetadata.h"

#include <map>

#include "capture/CaptureError.h"
#include "capture/SampleFormat.h"

namespace capture {

namespace {

constexpr std::string_view kDeviceSection = "device 1";
constexpr std::string_view kProbePrefix = "probe";

std::string_view Trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal number of at most 9 digits, or nothing.
std::optional<U32> SmallNumber(std::string_view s) {
    // Nine digits give at most 999999999, which fits a U32, so the loop needs no overflow check.
    // Signs and inner spaces are refused as non-digits.
    if (s.empty() || s.size() > 9) return std::nullopt;
    U32 value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<U32>(c - '0');
    }
    return value;
}

// The keys of one section, the last of a repeated key winning.
std::map<std::string, std::string, std::less<>> ReadSection(std::string_view text,
                                                            std::string_view wanted, bool& found) {
    std::map<std::string, std::string, std::less<>> keys;
    bool inside = false;
    found = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // Without a final newline, end is npos: the line is then the whole rest, and all of it is
        // removed so that the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header line leaves the current section even if it has no closing bracket. For
            // [device 1], close is 9 and the 8 characters before it are compared. A section that
            // appears twice has its keys merged.
            inside = close != std::string_view::npos && Trim(line.substr(1, close - 1)) == wanted;
            found = found || inside;
            continue;
        }
        const size_t eq = line.find('=');
        if (!inside || eq == std::string_view::npos) continue;
        // Only the first equals sign splits the line, so a probe name such as A=B survives whole
        // as the value.
        keys[std::string(Trim(line.substr(0, eq)))] = std::string(Trim(line.substr(eq + 1)));
    }
    return keys;
}

}  // namespace

SigrokMetadata ParseSigrokMetadata(std::string_view text, bool rate_given) {
    bool found = false;
    const auto keys = ReadSection(text, kDeviceSection, found);
    if (!found) ThrowMalformed("metadata has no [device 1] section");

    SigrokMetadata meta;
    const auto capture_file = keys.find("capturefile");
    if (capture_file == keys.end() || capture_file->second.empty()) {
        ThrowMalformed("metadata has no capturefile (no logic samples)");
    }
    meta.capture_file = capture_file->second;

    // A session holds its own rate: a rate given besides would rescale every time.
    const auto rate = keys.find("samplerate");
    if (rate == keys.end()) {
        if (!rate_given) ThrowMalformed("metadata has no samplerate; give it with --rate");
    } else {
        meta.sample_rate = ParseSampleRate(rate->second);
        if (rate_given) {
            ThrowMalformed("the session gives its own sample rate (" +
                           FormatSampleRate(*meta.sample_rate) +
                           "); --rate is for VCD files and raw samples");
        }
    }

    const auto unitsize = keys.find("unitsize");
    if (unitsize == keys.end()) ThrowMalformed("metadata has no unitsize");
    const std::optional<U32> size = SmallNumber(unitsize->second);
    if (!size) ThrowMalformed("unitsize \"" + unitsize->second + "\" is not a number");
    CheckUnitsize(*size);
    meta.unitsize = *size;

    // Keyed by number to put the probes in numeric order: as text, probe10 sorts before probe2.
    std::map<U32, std::string> probes;
    for (const auto& [key, value] : keys) {
        if (!key.starts_with(kProbePrefix)) continue;
        const std::string_view digits = std::string_view(key).substr(kProbePrefix.size());
        const std::optional<U32> number = SmallNumber(digits);
        if (!number) continue;  // another key that starts with "probe"
        // With unitsize 1, probes 1 to 8 pass. Refusing 0 also keeps the number - 1 below from
        // wrapping around.
        if (*number == 0 || *number > meta.unitsize * 8) {
            ThrowMalformed("probe " + std::string(digits) + " is outside the " +
                           std::to_string(meta.unitsize * 8) + " probes of unitsize " +
                           std::to_string(meta.unitsize));
        }
        // A probe with an empty name is called after its bit, so probe3= becomes "2".
        probes[*number] = value.empty() ? std::to_string(*number - 1) : value;
    }
    if (probes.empty()) ThrowMalformed("metadata names no probes");
    for (auto& [number, name] : probes) meta.probes.push_back({name, number - 1});
    return meta;
}

}  // namespace capture
