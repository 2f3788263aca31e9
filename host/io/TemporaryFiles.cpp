/*
 * Keeps a process-wide table of paths whose slots go from free through filling to listed, and back
 * to free on release. Registration claims a slot with a compare-and-exchange, copies the path into
 * the slot's own array and only then marks it listed. Removal of what is listed skips slots in the
 * other states, so a signal that lands in the middle of the copy never acts on half a path. The
 * kind stored beside the path decides between a plain unlink and emptying a directory before
 * removing it.
 */
#include "host/io/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace host {

namespace {

constexpr int kSlots = 16;

enum SlotState : int { kFree = 0, kFilling = 1, kListed = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    TemporaryKind kind = TemporaryKind::File;
    char path[PATH_MAX] = {};
};

// Process-wide by nature: a signal handler reaches nothing else.
std::array<Slot, kSlots> gSlots;

// An atomic that fell back on a lock could deadlock a handler that interrupted the thread holding
// it.
static_assert(std::atomic<int>::is_always_lock_free, "the slot states must be lock-free");

// Removes the entries of a directory (files only: what an output writer puts there), then
// the directory. getdents64 is used directly, as readdir may allocate.
void RemoveDirectory(const char* path) noexcept {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                    ::unlinkat(fd, name, 0);
                }
                at += entry->d_reclen;
            }
        }
        ::close(fd);
    }
    ::rmdir(path);
}

}  // namespace

int RegisterTemporaryPath(const std::string& path, TemporaryKind kind) {
    // The terminating null needs a place too: PATH_MAX - 1 characters fit, PATH_MAX do not.
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!gSlots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        gSlots[i].kind = kind;
        std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
        gSlots[i].state.store(kListed);
        return i;
    }
    return -1;
}

void ReleaseTemporaryPath(int slot) {
    if (slot >= 0 && slot < kSlots) gSlots[slot].state.store(kFree);
}

void RemoveTemporaryPath(const char* path, TemporaryKind kind) noexcept {
    if (kind == TemporaryKind::Directory) {
        RemoveDirectory(path);
    } else {
        ::unlink(path);
    }
}

void RemoveTemporaryPathsNow() noexcept {
    for (Slot& slot : gSlots) {
        if (slot.state.load() == kListed) RemoveTemporaryPath(slot.path, slot.kind);
    }
}

}  // namespace host
