// Helpers of the capture tests: zip archives read back with libzip, and a plain
// sample-by-sample decoding to check the readers against. Scratch directories, files and
// sessions made on the spot come from the support library.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"
#include "host/model/Capture.h"
#include "tests/support/Files.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SessionFiles.h"

namespace capture_test {

using test_support::ClaimSizes;
using test_support::DataOffset;
using test_support::kRealSession;
using test_support::ReadFile;
using test_support::ScratchDir;
using test_support::SigrokMetadata;
using test_support::WriteFile;
using test_support::WriteZip;
using test_support::ZipEntry;

// The contents of one entry, read with libzip (throws std::runtime_error).
std::string ReadZipEntry(const std::string& path, const std::string& name);
std::vector<std::string> ZipEntryNames(const std::string& path);

// Sample-by-sample decoding of little-endian samples: the level at sample 0 and the
// samples where bit `bit` changes.
struct BitLine {
    BitState initial = BIT_LOW;
    std::vector<U64> transitions;
};
BitLine DecodeBit(const std::string& samples, U32 unitsize, U32 bit);

std::vector<U64> Transitions(const host::Capture& capture, U32 line);
std::vector<std::string> LineNames(const host::Capture& capture);

// Warnings gathered from a reader.
struct Warnings {
    std::vector<std::string> lines;
    capture::WarningCallback Callback() {
        return [this](const std::string& w) { lines.push_back(w); };
    }
};

// Deterministic pseudo-random bytes.
std::string RandomBytes(size_t size, unsigned seed, unsigned change_one_in = 1);

}  // namespace capture_test
