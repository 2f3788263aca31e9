// What the tests expect of a failed run: exactly one line on standard error,
// "quobe-spi: error: ...", the given exit status, and nothing on standard output.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"

namespace apptest {

// Turns a finished run into a GoogleTest result for use inside EXPECT_TRUE or ASSERT_TRUE.
// FailsWith stops at the first check that does not hold and reports it with the status and both
// streams. Succeeds asks for status 0 and an empty standard error, and leaves standard output to
// the caller.
inline ::testing::AssertionResult FailsWith(const RunResult& result, int status,
                                            const std::string& fragment) {
    const std::string prefix = "quobe-spi: error: ";
    auto failure = [&](const std::string& why) {
        return ::testing::AssertionFailure()
               << why << "\n  status " << result.status << "\n  stderr: " << result.err
               << "\n  stdout: " << result.out;
    };
    if (result.status != status) return failure("expected status " + std::to_string(status));
    if (!result.err.starts_with(prefix)) return failure("stderr does not start with " + prefix);
    // The first newline must also be the last character: "ab\n" has it at 2, which is 3 - 1. The
    // prefix check above rules out empty text, where size() - 1 would wrap around.
    if (result.err.find('\n') != result.err.size() - 1) {
        return failure("stderr is not exactly one line");
    }
    if (result.err.find(fragment) == std::string::npos) return failure("no \"" + fragment + "\"");
    if (!result.out.empty()) return failure("something on stdout");
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Succeeds(const RunResult& result) {
    if (result.status == 0 && result.err.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "status " << result.status << ", stderr: " << result.err;
}

}  // namespace apptest
