// Helpers of the capture tests: scratch directories, files and zip archives made on the
// spot, and a plain sample-by-sample decoding to check the readers against.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"
#include "host/Capture.h"

namespace capture_test {

// A fresh directory under the system's temporary directory, removed with its files.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }
    // Names of the files in the directory.
    std::vector<std::string> List() const;

  private:
    std::string mPath;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Entries of a zip archive written by libzip, in the order given.
struct ZipEntry {
    std::string name;
    std::string data;
    bool compress = true;
};
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);
// The contents of one entry, read with libzip (throws std::runtime_error).
std::string ReadZipEntry(const std::string& path, const std::string& name);
std::vector<std::string> ZipEntryNames(const std::string& path);

// The metadata file of a sigrok session with these keys in [device 1].
std::string SigrokMetadata(const std::map<std::string, std::string>& keys);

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
