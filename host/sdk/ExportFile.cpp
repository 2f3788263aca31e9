// Export files of AnalyzerHelpers: written through a temporary file beside the target and
// renamed over it at the end, so that a failed export never replaces a good file. Targets
// that are not regular files (devices, pipes), "-" and the file that standard output is
// are written directly (host/io/OutputTarget.h). Failures are recorded in the thread's
// diagnostics scope (or on stderr). The temporary file is written by a thread of its own
// while the export goes on.
//
// A target written directly may have a reader on the other side (a pipe, a terminal) who
// wants to see the lines as they come: what the export appended is written out once its
// oldest byte has waited kLiveDelay, and at once when the export waits for more results
// (FlushExportFiles), but not after every line of a fast export.
//
// On a terminal, one line feed follows the last byte when that is not one (a transcript
// ends without one), so that the last line stays on screen before the shell's prompt and
// what comes after it; files and pipes get the exact bytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "host/io/OutputTarget.h"
#include "host/sdk/AnalyzerHelpers.h"
#include "host/sdk/ExportFlush.h"
#include "host/sdk/HostDiagnostics.h"
#include "host/sdk/OpenExports.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest that appended bytes wait in a direct file's buffer, and how many appends go
// by between two looks at the clock.
constexpr auto kLiveDelay = std::chrono::milliseconds(50);
constexpr unsigned kAppendsPerClockLook = 16;

// Writes what the export appends to a file on a thread of its own, a large buffer at a
// time, so that making the text and copying it into the file go on at once.
class BackgroundWriter {
  public:
    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMaxQueued = 4;

    // Throws std::system_error when its thread cannot be started, std::bad_alloc.
    explicit BackgroundWriter(int fd) : mFd(fd) {
        mFilling.reserve(kBufferBytes);
        mThread = std::thread([this] { Run(); });
    }
    // Without Finish: stops, dropping what was not handed on.
    ~BackgroundWriter() { Stop(); }
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void Append(const U8* data, std::size_t size) {
        // Handed on before it would grow: a buffer is filled once and never copied.
        if (!mFilling.empty() && mFilling.size() + size > kBufferBytes) Hand();
        mFilling.insert(mFilling.end(), data, data + size);
    }
    // The first errno of a failed write, 0 while all is well.
    int Error() const { return mError.load(std::memory_order_relaxed); }
    // Writes the rest and waits for the thread; the first errno, or 0. Throws
    // std::bad_alloc when the rest cannot be handed on.
    int Finish() {
        if (mThread.joinable() && !mFilling.empty()) Hand();
        Stop();
        return Error();
    }

  private:
    void Stop() noexcept {
        if (!mThread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mDone = true;
        }
        mChanged.notify_all();
        mThread.join();
    }

    void Hand() {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return mFull.size() < kMaxQueued; });
        mFull.push_back(std::move(mFilling));
        if (mSpare.empty()) {
            mFilling = std::vector<U8>();
        } else {
            mFilling = std::move(mSpare.back());
            mSpare.pop_back();
        }
        lock.unlock();
        mChanged.notify_all();
        mFilling.reserve(kBufferBytes);
    }

    void Write(const std::vector<U8>& buffer) {
        std::size_t done = 0;
        while (done < buffer.size() && Error() == 0) {
            const ssize_t n = ::write(mFd, buffer.data() + done, buffer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                mError.store(n < 0 && errno != 0 ? errno : EIO, std::memory_order_relaxed);
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    void Run() {
        for (;;) {
            std::unique_lock<std::mutex> lock(mMutex);
            mChanged.wait(lock, [&] { return !mFull.empty() || mDone; });
            if (mFull.empty()) return;
            std::vector<U8> buffer = std::move(mFull.front());
            mFull.pop_front();
            lock.unlock();
            mChanged.notify_all();
            Write(buffer);
            buffer.clear();
            lock.lock();
            try {
                mSpare.push_back(std::move(buffer));
            } catch (const std::bad_alloc&) {
                // Not kept for reuse: a later buffer is made anew.
            }
        }
    }

    int mFd;
    std::vector<U8> mFilling;  // the export's thread only
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::vector<U8>> mFull;
    std::vector<std::vector<U8>> mSpare;
    bool mDone = false;
    std::atomic<int> mError{0};
    std::thread mThread;  // last: started when all else is ready
};

struct ExportFile {
    std::string target;                              // the name as given, for messages
    std::string destination;                         // the file that the temporary file replaces
    std::unique_ptr<host::TemporaryFile> temporary;  // null when written directly
    std::FILE* stream = nullptr;                     // a target written directly
    bool owns_stream = true;
    std::unique_ptr<BackgroundWriter> writer;  // writes the temporary file
    bool failed = false;                       // the export failed: nothing more is written
    std::string failure;                       // why, where there was memory to say it
    // A direct target: whether its buffer holds bytes, since when, and the appends since
    // the clock was last looked at.
    bool unflushed = false;
    Clock::time_point unflushed_since;
    unsigned appends = 0;
    // A direct target: the last byte appended, a line feed before any.
    U8 last_byte = '\n';
};

// The calling thread's export files, started and not yet ended. An export opens and closes
// its files on one thread, so each list belongs to one thread.
thread_local std::vector<ExportFile*> tOpenFiles;

void Forget(ExportFile* file) noexcept {
    tOpenFiles.erase(std::remove(tOpenFiles.begin(), tOpenFiles.end(), file), tOpenFiles.end());
}

constexpr const char* kOutOfMemory = "out of memory";

// Records "TARGET: REASON DETAIL" for the application.
void Report(const std::string& target, std::string_view reason,
            std::string_view detail = {}) noexcept {
    host::DiagnosticsScope* scope = host::DiagnosticsScope::Current();
    try {
        std::string message = target + ": ";
        message += reason;
        message += detail;
        if (scope != nullptr) {
            scope->AddFileError(message);
        } else {
            std::fprintf(stderr, "error: %s\n", message.c_str());
        }
    } catch (const std::bad_alloc&) {
        // The failure is still known, if not its words.
        if (scope != nullptr) {
            scope->MarkFileErrorUntold();
        } else {
            std::fputs("error: an export file failed: out of memory\n", stderr);
        }
    }
}

void Fail(ExportFile& file, const char* reason) noexcept {
    if (file.failed) return;
    file.failed = true;
    try {
        file.failure = reason;
    } catch (const std::bad_alloc&) {
        file.failure.clear();
    }
}

void Fail(ExportFile& file, int error) noexcept {
    Fail(file, std::strerror(error != 0 ? error : EIO));
}

void Flush(ExportFile& f) {
    if (!f.unflushed) return;
    f.unflushed = false;
    if (std::fflush(f.stream) != 0) Fail(f, errno);
}

void NoteAppended(ExportFile& f) {
    if (!f.unflushed) {
        f.unflushed = true;
        f.unflushed_since = Clock::now();
        f.appends = 0;
        return;
    }
    if (++f.appends < kAppendsPerClockLook) return;
    f.appends = 0;
    if (Clock::now() - f.unflushed_since >= kLiveDelay) Flush(f);
}

// Opens where the export goes (see host/io/OutputTarget.h); throws host::OutputError.
void Open(ExportFile& file) {
    const host::OutputTarget target = host::ChooseOutputTarget(file.target);
    switch (target.way) {
        case host::OutputWay::StandardOutput:
            file.stream = stdout;
            file.owns_stream = false;
            return;
        case host::OutputWay::InPlace: {
            const host::DiagnosticsScope* scope = host::DiagnosticsScope::Current();
            const int fd = host::OpenInPlace(
                target, scope != nullptr ? scope->GiveUpWaiting() : std::function<bool()>());
            file.stream = ::fdopen(fd, "wb");
            if (file.stream == nullptr) {
                const int error = errno;
                ::close(fd);
                throw host::OutputError(std::strerror(error));
            }
            return;
        }
        case host::OutputWay::Replace:
            file.temporary = std::make_unique<host::TemporaryFile>(target, false);
            file.destination = target.path;
            file.writer = std::make_unique<BackgroundWriter>(file.temporary->Fd());
            return;
    }
}

}  // namespace

void* AnalyzerHelpers::StartFile(const char* file_name, bool is_binary) {
    (void)is_binary;  // bytes are written as given on this platform
    const std::string target = file_name ? file_name : "";
    if (host::DiagnosticsScope* scope = host::DiagnosticsScope::Current()) scope->BeginExport();
    if (target.empty()) {
        Report("(no file name)", "no export file name given");
        return nullptr;
    }
    std::unique_ptr<ExportFile> file;
    try {
        file = std::make_unique<ExportFile>();
        file->target = target;
        Open(*file);
        tOpenFiles.push_back(file.get());
    } catch (const host::OutputInterrupted&) {
        // The user gave up waiting for the reader of a FIFO: as a cancelled export.
        if (host::DiagnosticsScope* scope = host::DiagnosticsScope::Current()) {
            scope->MarkExportCancelled();
        }
        return nullptr;
    } catch (const host::OutputError& e) {
        Report(target, e.what());
        return nullptr;
    } catch (const std::system_error& e) {
        Report(target, "cannot start the thread that writes it: ", std::strerror(e.code().value()));
        return nullptr;
    } catch (const std::bad_alloc&) {
        Report(target, kOutOfMemory);
        return nullptr;
    }
    return file.release();
}

void AnalyzerHelpers::AppendToFile(const U8* data, U32 data_length, void* file) {
    auto* f = static_cast<ExportFile*>(file);
    if (f == nullptr || f->failed || data_length == 0) return;
    if (f->writer) {
        try {
            if (f->writer->Error() == 0) f->writer->Append(data, data_length);
        } catch (const std::bad_alloc&) {
            Fail(*f, kOutOfMemory);
        }
        return;
    }
    if (std::fwrite(data, 1, data_length, f->stream) != data_length) {
        Fail(*f, errno);
        return;
    }
    f->last_byte = data[data_length - 1];
    NoteAppended(*f);
}

void AnalyzerHelpers::EndFile(void* file) {
    std::unique_ptr<ExportFile> f(static_cast<ExportFile*>(file));
    if (!f) return;
    Forget(f.get());
    if (f->writer) {
        try {
            const int error = f->writer->Finish();
            if (error != 0) Fail(*f, error);
        } catch (const std::bad_alloc&) {
            Fail(*f, kOutOfMemory);
        }
        f->writer.reset();
        const int fd = f->temporary->Fd();
        f->temporary->ForgetFd();
        if (::close(fd) != 0) Fail(*f, errno);
    } else {
        if (!f->failed && f->last_byte != '\n' && ::isatty(::fileno(f->stream)) == 1 &&
            std::fputc('\n', f->stream) == EOF) {
            Fail(*f, errno);
        }
        if (std::fflush(f->stream) != 0) Fail(*f, errno);
        if (f->owns_stream && std::fclose(f->stream) != 0) Fail(*f, errno);
    }
    host::DiagnosticsScope* scope = host::DiagnosticsScope::Current();
    const bool discard = scope != nullptr && scope->ShouldDiscardExport();
    if (f->temporary && !f->failed && !discard) {
        try {
            f->temporary->Replace(f->destination);
        } catch (const host::OutputError& e) {
            Fail(*f, e.what());
        }
    }
    f->temporary.reset();  // removes the temporary file unless it replaced the target
    if (f->failed) {
        Report(f->target, f->failure.empty() ? std::string_view(kOutOfMemory) : f->failure);
    }
}

void host::FlushExportFiles() {
    for (ExportFile* f : tOpenFiles) {
        if (!f->writer && !f->failed) Flush(*f);
    }
}

void host::AbandonExportFiles() noexcept {
    while (!tOpenFiles.empty()) {
        std::unique_ptr<ExportFile> f(tOpenFiles.back());
        tOpenFiles.pop_back();
        f->writer.reset();
        f->temporary.reset();  // closed and removed: the target stays as it was
        if (f->stream != nullptr && f->owns_stream) std::fclose(f->stream);
    }
}
