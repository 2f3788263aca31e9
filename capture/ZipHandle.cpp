/*
 * Opens a zip archive read-only through libzip and turns libzip's error codes into C++ exceptions.
 * A caller gets an index from Locate or Names, has Stat build an Entry from it, and passes that to
 * Open for a stream of one entry or to ReadCompressed for a batch. A stream shares ownership of
 * the handle, so the archive closes only after its streams are gone.
 */
#include "capture/ZipHandle.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <new>

#include "capture/CaptureError.h"
#include "capture/ZipFileSource.h"

namespace capture {

namespace {

constexpr const char* kNotAZip = "not a zip archive (truncated, or not a sigrok session)";

bool IsIoError(int code) {
    return code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_OPEN;
}

// `what` failed with libzip's error; read and seek failures are Io, the rest bad content.
[[noreturn]] void ThrowZipError(const std::string& what, zip_error_t* error) {
    // Memory that libzip could not get ran out, as for any allocation: not bad content.
    if (zip_error_code_zip(error) == ZIP_ER_MEMORY) throw std::bad_alloc();
    const std::string message = what + ": " + zip_error_strerror(error);
    throw CaptureError(IsIoError(zip_error_code_zip(error)) ? ErrorKind::Io : ErrorKind::Malformed,
                       message);
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Opens an entry; the caller holds the lock.
zip_file_t* OpenEntry(zip_t* archive, const ZipHandle::Entry& entry, bool compressed) {
    zip_file_t* file = zip_fopen_index(archive, entry.index, compressed ? ZIP_FL_COMPRESSED : 0);
    if (file == nullptr) ThrowZipError("cannot read " + entry.name, zip_get_error(archive));
    return file;
}

}  // namespace

class ZipHandle::EntryBytes : public ByteSource {
  public:
    EntryBytes(std::shared_ptr<const ZipHandle> handle, const Entry& entry, bool compressed,
               std::string label)
        : mHandle(std::move(handle)), mLabel(std::move(label)) {
        // The parameter was moved from above, so the lock is reached through the member. If
        // OpenEntry throws, the destructor does not run and there is no file to close.
        std::lock_guard<std::mutex> lock(mHandle->mLock);
        mFile = OpenEntry(mHandle->mArchive, entry, compressed);
    }
    // The guard unlocks before the members are destroyed, so the mutex still exists even when this
    // was the last owner of the handle.
    ~EntryBytes() override {
        std::lock_guard<std::mutex> lock(mHandle->mLock);
        zip_fclose(mFile);
    }
    EntryBytes(const EntryBytes&) = delete;
    EntryBytes& operator=(const EntryBytes&) = delete;

    size_t Read(U8* data, size_t size) override {
        std::lock_guard<std::mutex> lock(mHandle->mLock);
        const zip_int64_t n = zip_fread(mFile, data, size);
        if (n < 0) ThrowZipError(mLabel + " is corrupt", zip_file_get_error(mFile));
        return static_cast<size_t>(n);
    }

  private:
    std::shared_ptr<const ZipHandle> mHandle;
    std::string mLabel;
    zip_file_t* mFile = nullptr;
};

ZipHandle::ZipHandle(int fd) {
    // libzip opens an empty source as a new, empty archive.
    struct stat st {};
    // A failed fstat is not reported here: MakeZipFileSource makes the same call and sets the
    // error.
    if (::fstat(fd, &st) == 0 && st.st_size == 0) {
        ::close(fd);
        ThrowMalformed(kNotAZip);
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = MakeZipFileSource(fd, &error);
    if (source != nullptr) {
        mArchive = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free.
        if (mArchive == nullptr) zip_source_free(source);  // closes the file
    }
    if (mArchive != nullptr) {
        zip_error_fini(&error);
        return;
    }
    // The code and the text are copied out before zip_error_fini, which releases what the error
    // holds.
    const int code = zip_error_code_zip(&error);
    if (code == ZIP_ER_MEMORY) {
        zip_error_fini(&error);
        throw std::bad_alloc();
    }
    std::string message = "cannot open the zip archive: ";
    message += zip_error_strerror(&error);
    zip_error_fini(&error);
    if (code == ZIP_ER_NOZIP) ThrowMalformed(kNotAZip);
    if (code == ZIP_ER_INCONS)
        ThrowMalformed("the zip archive is inconsistent (truncated or corrupt)");
    throw CaptureError(IsIoError(code) ? ErrorKind::Io : ErrorKind::Malformed, message);
}

ZipHandle::~ZipHandle() {
    // Closes the archive without writing anything back, and frees the source with it.
    zip_discard(mArchive);
}

std::vector<std::string> ZipHandle::Names() const {
    std::lock_guard<std::mutex> lock(mLock);
    const zip_int64_t count = zip_get_num_entries(mArchive, 0);
    // Sized before the loop so that a name's position equals its entry's index; a negative count
    // would turn into a huge size in the cast.
    std::vector<std::string> names(count > 0 ? static_cast<size_t>(count) : 0);
    for (size_t i = 0; i < names.size(); ++i) {
        const char* name = zip_get_name(mArchive, i, 0);
        if (name != nullptr) names[i] = name;
    }
    return names;
}

std::optional<U64> ZipHandle::Locate(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mLock);
    const zip_int64_t index = zip_name_locate(mArchive, name.c_str(), 0);
    if (index < 0) return std::nullopt;
    return static_cast<U64>(index);
}

ZipHandle::Entry ZipHandle::Stat(U64 index, const std::string& name) const {
    std::lock_guard<std::mutex> lock(mLock);
    zip_stat_t st;
    zip_stat_init(&st);
    // Only the index selects the entry; the name is taken as given, for the Entry and the error
    // text.
    if (zip_stat_index(mArchive, index, 0, &st) != 0) {
        ThrowZipError("cannot read " + name, zip_get_error(mArchive));
    }
    Entry entry;
    entry.index = index;
    entry.name = name;
    // libzip marks in valid the fields it filled; the others keep Entry's defaults of 0 and false.
    if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) entry.compressed_size = st.comp_size;
    if (st.valid & ZIP_STAT_CRC) entry.crc = st.crc;
    if (st.valid & ZIP_STAT_COMP_METHOD) {
        entry.stored = st.comp_method == ZIP_CM_STORE;
        entry.deflated = st.comp_method == ZIP_CM_DEFLATE;
    }
    // An encryption method that libzip does not report counts as encrypted, so false means that
    // encryption is known to be absent.
    entry.encrypted =
        !(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method != ZIP_EM_NONE;
    return entry;
}

std::unique_ptr<ByteSource> ZipHandle::Open(const std::shared_ptr<const ZipHandle>& self,
                                            const Entry& entry, bool compressed,
                                            const std::string& label) {
    return std::make_unique<EntryBytes>(self, entry, compressed, label);
}

std::exception_ptr ZipHandle::ReadCompressed(const std::vector<const Entry*>& entries,
                                             const std::string& label_prefix,
                                             std::vector<U8>& bytes,
                                             std::vector<size_t>& ends) const {
    // The mutex is not recursive, so the loop uses OpenEntry directly; going through Open would
    // lock it a second time on this thread.
    std::lock_guard<std::mutex> lock(mLock);
    for (const Entry* entry : entries) {
        try {
            const std::unique_ptr<zip_file_t, FileCloser> file(OpenEntry(mArchive, *entry, true));
            const size_t start = bytes.size();
            bytes.resize(start + entry->compressed_size);
            size_t done = 0;
            while (done < entry->compressed_size) {
                const zip_int64_t n = zip_fread(file.get(), bytes.data() + start + done,
                                                entry->compressed_size - done);
                if (n < 0) {
                    ThrowZipError(label_prefix + entry->name + " is corrupt",
                                  zip_file_get_error(file.get()));
                }
                if (n == 0) break;
                done += static_cast<size_t>(n);
            }
            // Trims the claimed size to what was read: with 100 bytes already held, an entry that
            // claims 50 and yields 30 leaves bytes at 130 and adds 130 to ends.
            bytes.resize(start + done);
            ends.push_back(bytes.size());
        } catch (...) {
            // Returning the error leaves the entries read before it usable. The failed entry has
            // no offset in ends, and bytes may hold leftovers of it past the last end.
            return std::current_exception();
        }
    }
    return nullptr;
}

}  // namespace capture
