/*
 * Gives fuzz targets files to read from and checks that end the process when a promise is broken.
 * MemoryFile copies the input into memory and names it by path, while ScratchFile only reserves a
 * name and removes it later. The check functions return nothing: they either come back silently or
 * call Fail, which aborts.
 */
#include "fuzz/FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/model/EdgeStore.h"

namespace fuzz {

MemoryFile::MemoryFile(const U8* data, size_t size) {
    mFd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (mFd < 0) Fail("memfd_create failed");
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(mFd, data + done, size - done);
        // write may take only part of the bytes, hence the loop; a result of 0 counts as failure,
        // as it would otherwise repeat forever.
        if (n <= 0) Fail("cannot write the input to the memory file");
        done += static_cast<size_t>(n);
    }
    // The path refers to this process's open descriptor, so it is usable only while this object
    // lives.
    mPath = "/proc/self/fd/" + std::to_string(mFd);
}

MemoryFile::~MemoryFile() {
    ::close(mFd);
}

// Nothing is created here. If no file was ever written under the name, the unlink in the
// destructor fails and its result is ignored.
ScratchFile::ScratchFile(const std::string& suffix)
    : mPath("/dev/shm/quobe-fuzz-" + std::to_string(::getpid()) + suffix) {}

ScratchFile::~ScratchFile() {
    ::unlink(mPath.c_str());
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// Starting from previous = 0 also rejects a transition at sample 0, where the initial level
// already holds. With 10 samples, transitions may lie at 1 to 9.
void CheckLineModel(const host::Capture& capture) {
    if (!capture.Finished()) Fail("the reader returned an unfinished capture");
    if (capture.SampleRate() == 0) Fail("sample rate 0 accepted");
    const U64 count = capture.SampleCount();
    for (U32 line = 0; line < capture.LineCount(); ++line) {
        const host::EdgeStore& edges = capture.Edges(line);
        const BitState initial = capture.InitialLevel(line);
        if (initial != BIT_LOW && initial != BIT_HIGH)
            Fail("initial level is neither low nor high");
        host::EdgeStore::Reader reader(edges);
        U64 previous = 0;
        for (U64 i = 0; i < edges.Published(); ++i) {
            const U64 sample = reader.Read();
            if (sample <= previous) {
                Fail("line " + std::to_string(line) + ": transition " + std::to_string(i) +
                     " at sample " + std::to_string(sample) + " is not after " +
                     std::to_string(previous));
            }
            if (sample >= count) {
                Fail("line " + std::to_string(line) + ": transition at sample " +
                     std::to_string(sample) + " lies beyond the " + std::to_string(count) +
                     " samples");
            }
            previous = sample;
        }
    }
}

// The counts are compared before the contents, so the loops can index and read both captures by
// the first one's numbers.
void CheckSameLines(const host::Capture& a, const host::Capture& b, const std::string& what) {
    if (a.SampleRate() != b.SampleRate()) Fail(what + ": another sample rate");
    if (a.SampleCount() != b.SampleCount()) Fail(what + ": another sample count");
    if (a.LineCount() != b.LineCount()) Fail(what + ": another number of lines");
    for (U32 line = 0; line < a.LineCount(); ++line) {
        const std::string at = what + ": line " + std::to_string(line);
        if (a.InitialLevel(line) != b.InitialLevel(line)) Fail(at + ": another initial level");
        const host::EdgeStore& ea = a.Edges(line);
        const host::EdgeStore& eb = b.Edges(line);
        if (ea.Published() != eb.Published()) Fail(at + ": another number of transitions");
        host::EdgeStore::Reader ra(ea);
        host::EdgeStore::Reader rb(eb);
        for (U64 i = 0; i < ea.Published(); ++i) {
            if (ra.Read() != rb.Read()) Fail(at + ": transition " + std::to_string(i) + " moved");
        }
    }
}

void CheckErrorMessage(std::string_view message) {
    if (message.empty()) Fail("an error without a message");
    if (message.find('\n') != std::string_view::npos) Fail("an error message of several lines");
}

std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and print as more than two
        // hex digits.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped as well, so a literal \x0A in the text cannot be mistaken for
        // an escaped line feed.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

U64 Hash(const U8* data, size_t size) {
    U64 h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        // The XOR comes before the multiplication, which wraps modulo 2^64. Empty input returns
        // the starting value.
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace fuzz
