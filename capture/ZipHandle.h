// A zip archive's libzip handle, shared by the threads that read the archive. libzip
// wants one handle used by one thread at a time, so every call into it is made under the
// handle's lock, and each is short: entries are read in pieces, and the compressed bytes
// of many small entries are read under one taking of the lock.
#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/BinarySource.h"

struct zip;

namespace capture {

class ZipHandle {
  public:
    struct Entry {
        U64 index = 0;
        std::string name;
        U64 size = 0;             // claimed once inflated
        U64 compressed_size = 0;  // claimed as stored
        U32 crc = 0;
        bool stored = false;
        bool deflated = false;
        bool encrypted = false;
    };

    // Takes the descriptor of a regular file. Throws CaptureError.
    explicit ZipHandle(int fd);
    ~ZipHandle();
    ZipHandle(const ZipHandle&) = delete;
    ZipHandle& operator=(const ZipHandle&) = delete;

    // The names of the entries by index (empty for an entry without one).
    std::vector<std::string> Names() const;
    std::optional<U64> Locate(const std::string& name) const;
    Entry Stat(U64 index, const std::string& name) const;

    // An entry's bytes as libzip gives them: inflated (and checked), or `compressed` as
    // the archive holds them. `label` names the entry in errors about its content
    // ("sample chunk logic-1-2", "metadata"). The source keeps the handle alive.
    static std::unique_ptr<ByteSource> Open(const std::shared_ptr<const ZipHandle>& self,
                                            const Entry& entry, bool compressed,
                                            const std::string& label);

    // The compressed bytes of `entries`, read one after another under one taking of the
    // lock and appended to `bytes`; `ends` gets the end offset of each entry read. Stops at
    // an entry that cannot be read and returns its error (null when all were read).
    std::exception_ptr ReadCompressed(const std::vector<const Entry*>& entries,
                                      const std::string& label_prefix, std::vector<U8>& bytes,
                                      std::vector<size_t>& ends) const;

  private:
    class EntryBytes;

    mutable std::mutex mLock;
    zip* mArchive = nullptr;
};

}  // namespace capture
