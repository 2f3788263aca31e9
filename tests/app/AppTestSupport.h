// What the app tests share: their own small fixtures (tests/app/fixtures), the real session
// most of them decode, and the support library's runner, scratch directory and file
// helpers under the names the tests use.
#pragma once

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"

namespace apptest {

using test_support::ChildProcess;
using test_support::Exists;
using test_support::kQuobeProgram;
using test_support::kRealSession;
using test_support::kSample;
using test_support::kSampleFlags;
using test_support::kSampleTranscript;
using test_support::kSpiCaptures;
using test_support::Lines;
using test_support::ReadFile;
using test_support::RunOptions;
using test_support::RunQuobe;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::WriteFile;

inline const std::string kFixtures = QUOBE_APP_FIXTURES;

// The arguments `head` followed by `tail`.
inline std::vector<std::string> Joined(std::vector<std::string> head,
                                       const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace apptest
