// The plug-in's transcript export as `serve` keeps it while the decode writes it: its bytes
// in a temporary file (its name removed once it is open: nothing is left however the
// program ends), and in memory only where every 64th line begins; a line is found by
// reading on from the start before it.
//
// Lines are those of the finished text: the export begins each with a line feed, and the
// empty text before the first is no line; a line's text runs to the line feed that ends it
// (not included), the last one's to the end of the text. While the export goes on, only
// the lines whose line feed and one byte after it are written count, so that a line read
// early reads as it will once the export has ended.
//
// One writer appends; any thread reads meanwhile.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/io/OutputTarget.h"
#include "host/types/AnalyzerTypes.h"

namespace app::serve {

class TranscriptSpool {
  public:
    static constexpr U64 kLinesPerMark = 64;

    // The file in `directory`; throws host::OutputError when it cannot be made.
    explicit TranscriptSpool(const std::string& directory);
    TranscriptSpool(const TranscriptSpool&) = delete;
    TranscriptSpool& operator=(const TranscriptSpool&) = delete;

    // The writer. Throws std::runtime_error when the file cannot be written.
    void Append(std::string_view bytes);
    // The export has ended: the last line is whole.
    void Finish();

    // Any thread: the lines that can be read, and whether that is all of them.
    struct Count {
        U64 lines = 0;
        bool final = false;
    };
    Count Lines() const;
    // Calls `each(index, text, last)` for the lines from `from` on, below `to` and below
    // the count, while it answers true. The text holds the line feed that ends the line;
    // `last`: the last line of the finished text, which holds what is left of the text.
    using LineVisitor = std::function<bool(U64 index, std::string_view text, bool last)>;
    void ForEachLine(U64 from, U64 to, const LineVisitor& each) const;
    // The texts of up to `count` lines from `from` (without their line feeds).
    std::vector<std::string> Read(U64 from, U64 count) const;

  private:
    struct Snapshot {
        U64 lines;
        U64 size;
        bool final;
    };
    Snapshot Now() const;

    host::TemporaryFile mFile;
    mutable std::mutex mMutex;  // guards what follows; the file is read without it
    U64 mSize = 0;
    U64 mStarts = 0;          // line starts seen, the line feed at the end included
    U64 mLastStart = 0;       // where the last of them is
    std::vector<U64> mMarks;  // where lines 0, 64, 128, ... begin
    bool mFinished = false;
};

}  // namespace app::serve
