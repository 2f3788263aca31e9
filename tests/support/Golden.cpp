/*
 * Compares an output with its golden file, or rewrites that file when the environment asks for it.
 * The texts are compared whole, and only a mismatch is split into lines to describe it.
 */
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/Files.h"

namespace test_support {

namespace {

// "line N: expected [...], actual [...]" for the first line (from 1) that differs.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string expected_line, actual_line;
    int line = 1;
    for (;; ++line) {
        const bool more_expected = static_cast<bool>(std::getline(e, expected_line));
        const bool more_actual = static_cast<bool>(std::getline(a, actual_line));
        if (!more_expected) expected_line = "(end of file)";
        if (!more_actual) actual_line = "(end of file)";
        if (!more_expected || !more_actual || expected_line != actual_line) break;
    }
    return "first difference in line " + std::to_string(line) + ":\n  expected: [" + expected_line +
           "]\n  actual:   [" + actual_line + "]";
}

}  // namespace

bool UpdatingGolden() {
    const char* value = std::getenv("QUOBE_UPDATE_GOLDEN");
    // Unset, empty and "0" all mean comparing.
    return value != nullptr && std::string(value) != "" && std::string(value) != "0";
}

void ExpectMatchesGolden(const std::string& actual, const std::string& golden_path) {
    if (UpdatingGolden()) {
        WriteFile(golden_path, actual);
        // Returns from this function only: the calling test runs on and is reported as skipped.
        GTEST_SKIP() << "wrote " << golden_path << "; review it in the diff";
    }
    if (!Exists(golden_path)) {
        ADD_FAILURE() << golden_path
                      << " is missing; run with QUOBE_UPDATE_GOLDEN=1 to write it, then review it";
        return;
    }
    const std::string expected = ReadFile(golden_path);
    if (expected == actual) return;
    ADD_FAILURE() << "the output differs from " << golden_path << " (" << expected.size()
                  << " bytes expected, " << actual.size() << " written); "
                  << FirstDifference(expected, actual);
}

}  // namespace test_support
