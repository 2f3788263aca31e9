// Byte-exact comparison with a golden file kept in the source tree. With the environment
// variable QUOBE_UPDATE_GOLDEN set (to anything but 0) the golden file is written from the
// output instead and the check is skipped, for review in the diff:
//
//   QUOBE_UPDATE_GOLDEN=1 ctest --preset default -R 'Results|Examples'
//   git diff tests/
#pragma once

#include <string>

namespace test_support {

bool UpdatingGolden();

// A missing golden file fails the test; a different one fails it naming the first line
// that differs, with both versions of that line.
void ExpectMatchesGolden(const std::string& actual, const std::string& golden_path);

}  // namespace test_support
