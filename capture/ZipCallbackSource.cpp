/*
 * Lets libzip read from a C++ object: the object's pointer is the callback's user data, Callback
 * casts it back, and Answer turns each command into calls of the virtual methods. A failed command
 * returns -1 and leaves its reason in mError, which libzip then asks for with ZIP_SOURCE_ERROR.
 * Once Create succeeds, libzip owns the object until ZIP_SOURCE_FREE.
 */
#include "capture/ZipCallbackSource.h"

namespace capture {

ZipCallbackSource::ZipCallbackSource() {
    zip_error_init(&mError);
}

ZipCallbackSource::~ZipCallbackSource() {
    zip_error_fini(&mError);
}

zip_source_t* ZipCallbackSource::Create(zip_t* archive, std::unique_ptr<ZipCallbackSource> bytes) {
    zip_source_t* source = zip_source_function(archive, &Callback, bytes.get());
    // Ownership passes only on success; on null the unique_ptr still holds the object and deletes
    // it on return.
    if (source != nullptr) bytes.release();  // the source frees it (ZIP_SOURCE_FREE)
    return source;
}

zip_source_t* ZipCallbackSource::Create(std::unique_ptr<ZipCallbackSource> bytes,
                                        zip_error_t* error) {
    zip_source_t* source = zip_source_function_create(&Callback, bytes.get(), error);
    if (source != nullptr) bytes.release();
    return source;
}

void ZipCallbackSource::SetError(int zip_code, int system_code) {
    zip_error_set(&mError, zip_code, system_code);
}

zip_int64_t ZipCallbackSource::Callback(void* self, void* data, zip_uint64_t length,
                                        zip_source_cmd_t command) {
    return static_cast<ZipCallbackSource*>(self)->Answer(data, length, command);
}

zip_int64_t ZipCallbackSource::Answer(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
        case ZIP_SOURCE_OPEN:
            return Open() ? 0 : -1;
        case ZIP_SOURCE_READ:
            return Read(static_cast<U8*>(data), length);
        case ZIP_SOURCE_CLOSE:
            Close();
            return 0;
        case ZIP_SOURCE_STAT:
            return Stat(data, length);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&mError, data, length);
        case ZIP_SOURCE_FREE:
            // No member may be touched after this, so the result is a constant.
            delete this;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // This mask tells libzip which commands it may send; seek and tell are only in the
            // seekable one.
            return Seekable() ? ZIP_SOURCE_SUPPORTS_SEEKABLE : ZIP_SOURCE_SUPPORTS_READABLE;
        case ZIP_SOURCE_SEEK:
            if (Seekable()) {
                // Resolves the offset against the start, the current position or the end: at 100,
                // a move of -20 from the current position gives 80. A target outside 0 to Size()
                // sets mError and gives -1.
                const zip_int64_t at =
                    zip_source_seek_compute_offset(Tell(), Size(), data, length, &mError);
                if (at < 0) return -1;
                SeekTo(static_cast<U64>(at));
                return 0;
            }
            break;
        case ZIP_SOURCE_TELL:
            if (Seekable()) return static_cast<zip_int64_t>(Tell());
            break;
        default:
            break;
    }
    // Also reached by a seek or tell on a source that is not seekable.
    zip_error_set(&mError, ZIP_ER_OPNOTSUPP, 0);
    return -1;
}

zip_int64_t ZipCallbackSource::Stat(void* data, zip_uint64_t length) {
    // Null, with mError set, when `length` is too small for a zip_stat_t.
    zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &mError);
    if (st == nullptr) return -1;
    zip_stat_init(st);
    st->size = Size();
    // Only fields flagged in `valid` count, so a source without a time leaves mtime unflagged.
    st->valid = ZIP_STAT_SIZE;
    if (const std::optional<time_t> time = ModifiedTime()) {
        st->mtime = *time;
        st->valid |= ZIP_STAT_MTIME;
    }
    return sizeof(zip_stat_t);
}

}  // namespace capture
