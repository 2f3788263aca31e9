/*
 * Defines the broken sessions as recipes rather than bytes: each row holds a function that builds
 * its session only when a test calls it with its sources. Rows that expect kNotAZip cut `real`
 * short, and the others pass metadata changes to `good_with`, so building the table reads no file.
 */
#include "tests/support/MalformedSessions.h"

#include <cstddef>
#include <utility>

namespace test_support {

namespace {

constexpr const char* kNotAZip = "not a zip archive (truncated, or not a sigrok session)";

// The real capture's session cut to its first `kept(size)` bytes.
std::function<std::string(const SessionSources&)> RealCut(size_t (*kept)(size_t size)) {
    // substr clamps a count that is too large, so a `kept` that subtracts needs a long enough
    // capture: with 4 bytes, size - 10 wraps around and nothing is cut.
    return [kept](const SessionSources& s) { return s.real.substr(0, kept(s.real.size())); };
}

std::function<std::string(const SessionSources&)> GoodWith(MetadataChanges changes) {
    return [changes = std::move(changes)](const SessionSources& s) { return s.good_with(changes); };
}

}  // namespace

const std::vector<MalformedSession>& MalformedSessions() {
    // Built on the first call and kept until the program exits, so callers may hold the returned
    // reference.
    static const std::vector<MalformedSession> sessions = {
        // An empty file: none of the session kept.
        {"EmptySession", "empty.sr", RealCut([](size_t) -> size_t { return 0; }), kNotAZip},
        {"TruncatedZip", "truncated.sr", RealCut([](size_t size) { return size / 2; }), kNotAZip},
        {"ZipWithoutItsLastBytes", "cut-end.sr", RealCut([](size_t size) { return size - 10; }),
         kNotAZip},
        {"Unitsize0", "unitsize0.sr", GoodWith({{"unitsize", "0"}}),
         "unitsize 0 is not 1..8 bytes per sample"},
        {"Unitsize9", "unitsize9.sr", GoodWith({{"unitsize", "9"}}),
         "unitsize 9 is not 1..8 bytes per sample"},
        {"SampleRateMissing", "norate.sr", GoodWith({{"samplerate", ""}}),
         "metadata has no samplerate; give it with --rate"},
        {"SampleRateGarbage", "badrate.sr", GoodWith({{"samplerate", "fast"}}),
         "sample rate \"fast\" is not a number with an optional unit (Hz, kHz, MHz, GHz)"},
        {"ProbeBeyondTheUnitsize", "probe9.sr", GoodWith({{"probe9", "X"}}),
         "probe 9 is outside the 8 probes of unitsize 1"},
        {"Probe0", "probe0.sr", GoodWith({{"probe0", "X"}}),
         "probe 0 is outside the 8 probes of unitsize 1"},
    };
    return sessions;
}

}  // namespace test_support
