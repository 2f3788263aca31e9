// Broken capture files made on the spot: a small sigrok session and its metadata with
// changes, and small VCD texts. The support library's runner, scratch directory, file and
// session helpers are here under the names the tests use.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/types/AnalyzerTypes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SessionFiles.h"

namespace badinput {

using test_support::ClaimSizes;
using test_support::DataOffset;
using test_support::ExpectPeakMemoryBelow;
using test_support::kRealSession;
using test_support::Lines;
using test_support::ReadFile;
using test_support::RunQuobe;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::WriteFile;
using test_support::ZipBytes;

// The metadata of a session with two probes, CLK and MOSI, at 1 MHz and unitsize 1, with
// `changes` applied: a key set to a value, or removed when the value is empty.
std::string Metadata(const std::map<std::string, std::string>& changes = {});
// A whole session: version, that metadata and one chunk of samples that the two probes
// decode as 8-bit words.
std::string Session(const std::map<std::string, std::string>& changes = {});

// A VCD header declaring scalar wires clk and d (codes ! and "), with their levels at #0.
extern const std::string kVcdHeader;

}  // namespace badinput
