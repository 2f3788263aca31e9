/*
 * Builds benchmark captures by passing generated samples through a scanner in chunks, and saves
 * them as files on request. The generator writes straight into the scanner's free space, and each
 * committed chunk is scanned into the capture before the next is made. Files are cached by sample
 * count and extension, in a folder that lives as long as the process.
 */
#include "BenchCaptures.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

#include "bench/gen-capture/SpiTraffic.h"
#include "capture/CaptureWriter.h"
#include "capture/SampleScanner.h"

namespace bench {

namespace {

constexpr U64 kSeed = 1;

// The benchmark's files, removed when the process ends.
class TempFolder {
  public:
    TempFolder()
        : mPath(std::filesystem::temp_directory_path() /
                ("quobe-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(mPath);
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::filesystem::path& Path() const { return mPath; }

  private:
    std::filesystem::path mPath;
};

}  // namespace

std::shared_ptr<host::Capture> SpiCapture(U64 samples) {
    std::vector<int> bit_lines(8, -1);
    for (U32 line = 0; line < kTrafficLines; ++line) bit_lines[line] = static_cast<int>(line);
    capture::SampleScanner scanner(1, bit_lines);
    SpiTraffic traffic(kSeed);

    std::shared_ptr<host::Capture> result;
    U64 left = samples;
    // The second condition runs the loop once even for 0 samples, so result is set before
    // Finish(). The capture needs each line's starting level, so it is created only after the
    // first chunk is committed.
    while (left > 0 || !result) {
        const std::size_t n = static_cast<std::size_t>(std::min<U64>(left, scanner.FreeSize()));
        traffic.Generate(scanner.FreeSpace(), n);
        scanner.Commit(n);
        left -= n;
        if (!result) {
            std::vector<host::LineInfo> lines;
            const std::vector<BitState> levels = scanner.InitialLevels(kTrafficLines);
            for (U32 line = 0; line < kTrafficLines; ++line) {
                lines.push_back({kTrafficLineNames[line], levels[line]});
            }
            result = std::make_shared<host::Capture>(kBenchSampleRate, std::move(lines));
        }
        scanner.Scan(*result);
    }
    result->Finish(scanner.SampleCount());
    return result;
}

U64 EdgeCount(const host::Capture& capture) {
    U64 edges = 0;
    for (U32 line = 0; line < capture.LineCount(); ++line) edges += capture.Edges(line).Published();
    return edges;
}

const std::string& SpiCaptureFile(U64 samples, const std::string& extension) {
    static TempFolder folder;
    static std::map<std::pair<U64, std::string>, std::string> files;
    // A map's entries stay in place as others are added, so references returned earlier remain
    // valid.
    auto [it, added] = files.try_emplace({samples, extension});
    if (added) {
        it->second = (folder.Path() / ("spi-" + std::to_string(samples) + extension)).string();
        capture::WriteCapture(it->second, *SpiCapture(samples));
    }
    return it->second;
}

U64 FileSize(const std::string& path) {
    return std::filesystem::file_size(path);
}

}  // namespace bench
