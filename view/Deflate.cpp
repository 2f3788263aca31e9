/*
 * Compresses a whole buffer in one call, feeding zlib input slices and growing the output by a
 * chunk per round until the stream ends. Empty input still yields a complete stream, since the
 * first round already asks zlib to finish.
 */
#include "view/Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace view {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

}  // namespace

std::string Deflate(std::string_view bytes, int level) {
    z_stream z{};
    const int started = deflateInit(&z, level);
    // zlib's own memory that it could not get is memory that ran out, as for any allocation.
    if (started == Z_MEM_ERROR) throw std::bad_alloc();
    if (started != Z_OK) throw std::runtime_error("cannot start compression");
    // Releases zlib's state on every way out, including the throws below and a failed resize.
    struct Ender {
        z_stream& z;
        ~Ender() { deflateEnd(&z); }
    } ender{z};
    std::string out;
    std::size_t consumed = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (z.avail_in == 0 && consumed < bytes.size()) {
            // zlib counts input in uInt, which can be narrower than size_t, so larger buffers go
            // in slices.
            const std::size_t take =
                std::min<std::size_t>(bytes.size() - consumed, std::numeric_limits<uInt>::max());
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + consumed));
            z.avail_in = static_cast<uInt>(take);
            consumed += take;
        }
        const std::size_t used = out.size();
        out.resize(used + kChunk);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        z.avail_out = static_cast<uInt>(kChunk);
        status = deflate(&z, consumed == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        // Z_BUF_ERROR is not fatal: it means no progress in this round, and the next one brings
        // fresh output space.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            throw std::runtime_error("compression failed");
        }
    }
    return out;
}

}  // namespace view
