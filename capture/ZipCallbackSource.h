// A libzip source whose bytes a C++ object gives: libzip's callback protocol (its
// commands, the error it asks for, the freeing) is answered here, and a subclass says only
// how to open, read and size its bytes. The sigrok writer's sample chunks, the reader's
// archive file and the benchmark generator's chunks are such sources.
#pragma once

#include <zip.h>

#include <ctime>
#include <memory>
#include <optional>

#include "host/types/AnalyzerTypes.h"

namespace capture {

class ZipCallbackSource {
  public:
    virtual ~ZipCallbackSource();
    ZipCallbackSource(const ZipCallbackSource&) = delete;
    ZipCallbackSource& operator=(const ZipCallbackSource&) = delete;

    // Hands `bytes` to libzip as a source for `archive`, which frees it with the source;
    // null, with the archive's error set and `bytes` freed, when libzip cannot make one.
    static zip_source_t* Create(zip_t* archive, std::unique_ptr<ZipCallbackSource> bytes);
    // The same for a source of no archive (to open one), with `error` set on failure.
    static zip_source_t* Create(std::unique_ptr<ZipCallbackSource> bytes, zip_error_t* error);

  protected:
    ZipCallbackSource();

    // Begins a reading at the first byte; false, with SetError said, fails the opening.
    virtual bool Open() = 0;
    // Writes up to `length` bytes to `out`: their count, 0 at the end, or -1 with
    // SetError said.
    virtual zip_int64_t Read(U8* out, U64 length) = 0;
    // Ends a reading.
    virtual void Close() {}
    // The bytes' count.
    virtual U64 Size() const = 0;
    // The time the bytes were last changed, if they have one.
    virtual std::optional<time_t> ModifiedTime() const { return std::nullopt; }
    // A seekable source says where the next Read begins, and moves it there.
    virtual bool Seekable() const { return false; }
    virtual U64 Tell() const { return 0; }
    virtual void SeekTo(U64 /*offset*/) {}

    // The error libzip is given for a failed command (codes as zip_error_set takes them).
    void SetError(int zip_code, int system_code);

  private:
    static zip_int64_t Callback(void* self, void* data, zip_uint64_t length,
                                zip_source_cmd_t command);
    zip_int64_t Answer(void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t Stat(void* data, zip_uint64_t length);

    zip_error_t mError;
};

}  // namespace capture
