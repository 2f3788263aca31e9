/*
 * Stores a growing text in a temporary file and finds its lines through sparse marks kept in
 * memory. Append writes bytes first and then records size and line starts under the mutex; readers
 * take a snapshot of those and read the file below that size without the lock. Finish makes the
 * last line countable.
 */
#include "app/serve/TranscriptSpool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace app::serve {

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

std::runtime_error FileError(const char* doing, int error) {
    return std::runtime_error(std::string("cannot ") + doing +
                              " the transcript's temporary file: " + std::strerror(error));
}

}  // namespace

TranscriptSpool::TranscriptSpool(const std::string& directory) : mFile(directory, false) {
    mFile.RemoveName();
}

void TranscriptSpool::Append(std::string_view bytes) {
    U64 offset = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // With a single writer the size cannot change before the second lock, so the file is
        // written unlocked and readers are not held up.
        offset = mSize;
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(mFile.Fd(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw FileError("write", n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    // Published once written, so that a reader reads only what is in the file.
    std::lock_guard<std::mutex> lock(mMutex);
    const auto start = [this](U64 at) {
        if (mStarts % kLinesPerMark == 0) mMarks.push_back(at);
        ++mStarts;
        mLastStart = at;
    };
    if (mSize == 0 && !bytes.empty() && bytes.front() != '\n') start(0);
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
         at = bytes.find('\n', at + 1)) {
        start(mSize + at + 1);
    }
    mSize += bytes.size();
}

void TranscriptSpool::Finish() {
    std::lock_guard<std::mutex> lock(mMutex);
    mFinished = true;
}

// For "\nab\ncd" the starts are 1 and 4 and the size is 6: one line counts while the text may
// grow, two once it is finished.
TranscriptSpool::Snapshot TranscriptSpool::Now() const {
    std::lock_guard<std::mutex> lock(mMutex);
    // A start at the very end begins no line (yet, or at all once finished).
    const U64 whole = mStarts > 0 && mLastStart == mSize ? mStarts - 1 : mStarts;
    if (mFinished) return {whole, mSize, true};
    // The last line may still grow.
    return {whole > 0 ? whole - 1 : 0, mSize, false};
}

TranscriptSpool::Count TranscriptSpool::Lines() const {
    const Snapshot now = Now();
    return {now.lines, now.final};
}

void TranscriptSpool::ForEachLine(U64 from, U64 to, const LineVisitor& each) const {
    const Snapshot now = Now();
    to = std::min(to, now.lines);
    if (from >= to) return;
    U64 at = 0;  // where the buffer begins in the file
    {
        std::lock_guard<std::mutex> lock(mMutex);
        at = mMarks[from / kLinesPerMark];
    }
    // Read forward from the mark: the lines before `from` are skipped.
    U64 index = from - from % kLinesPerMark;
    std::string buffer;
    std::size_t pos = 0;  // where line `index` begins in the buffer
    std::vector<char> chunk(kReadBytes);
    while (index < to) {
        // The last line of a finished text may have no line feed, so none is searched for and the
        // buffer fills up to the snapshot's size.
        const bool last = now.final && index + 1 == now.lines;
        const std::size_t feed = last ? std::string::npos : buffer.find('\n', pos);
        if (feed == std::string::npos) {
            const U64 end = at + buffer.size();
            if (end >= now.size) {
                // The last line of the finished text runs to its end.
                if (index >= from) each(index, std::string_view(buffer).substr(pos), true);
                return;
            }
            // Drops the lines already passed; `at` moves by the same amount, so `end` still
            // matches the buffer's end in the file.
            buffer.erase(0, pos);
            at += pos;
            pos = 0;
            const std::size_t want =
                static_cast<std::size_t>(std::min<U64>(chunk.size(), now.size - end));
            const ssize_t n = ::pread(mFile.Fd(), chunk.data(), want, static_cast<off_t>(end));
            if (n < 0 && errno == EINTR) continue;
            // Reading nothing is an error too, as all bytes below the snapshot's size were written
            // before it was taken.
            if (n <= 0) throw FileError("read", n < 0 ? errno : EIO);
            buffer.append(chunk.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (index >= from &&
            !each(index, std::string_view(buffer).substr(pos, feed + 1 - pos), false)) {
            return;
        }
        pos = feed + 1;
        ++index;
    }
}

std::vector<std::string> TranscriptSpool::Read(U64 from, U64 count) const {
    std::vector<std::string> lines;
    // Clamped because the sum could wrap: from 10 with the largest count would give 9 and read
    // nothing.
    const U64 to = count > ~U64{0} - from ? ~U64{0} : from + count;
    ForEachLine(from, to, [&](U64, std::string_view text, bool last) {
        if (!last) text.remove_suffix(1);  // its line feed
        lines.emplace_back(text);
        return true;
    });
    return lines;
}

}  // namespace app::serve
