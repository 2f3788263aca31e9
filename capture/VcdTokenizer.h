// The words of a VCD file, read as a stream in chunks of about 1 MiB. Words are separated
// by white space (and control characters); each word knows the line it is on. When the
// reading is asked to end where it stands, a word not yet followed by white space may be
// cut short and is dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capture/InputFile.h"

namespace capture {

class VcdTokenizer {
  public:
    static constexpr size_t kChunkBytes = size_t{1} << 20;

    explicit VcdTokenizer(std::unique_ptr<InputFile> file, size_t chunk_bytes = kChunkBytes);

    // The next word, or an empty view at the end of the file. The view is valid until the
    // next call.
    std::string_view Next();
    // Passes over the rest of the line of the word that Next() returned last.
    void SkipRestOfLine();
    // The line of the word that Next() returned last (from 1).
    U64 Line() const { return mTokenLine; }
    // Called before each read from the file after the first, so that what the words so
    // far told can be published before the reader waits for more (a pipe).
    void SetBeforeRead(std::function<void()> hook) { mBeforeRead = std::move(hook); }
    // True once the words have ended because the reading was asked to end.
    bool Ended() const { return mFile->Ended(); }
    // True once after each chunk read from the file.
    bool TakeChunkRead() {
        const bool read = mChunkRead;
        mChunkRead = false;
        return read;
    }

  private:
    // Moves [keep, end) to the front and reads more after it; false at the end of the file.
    bool ReadMore(size_t keep);

    std::unique_ptr<InputFile> mFile;
    std::function<void()> mBeforeRead;
    std::vector<char> mBuffer;
    size_t mPos = 0;
    size_t mEnd = 0;
    bool mEof = false;
    bool mChunkRead = false;
    U64 mLine = 1;
    U64 mTokenLine = 1;
};

}  // namespace capture
