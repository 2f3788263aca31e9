/*
 * Signed values are folded to unsigned ones and sent through the same varint path, each byte
 * landing at the end of the buffer. Base64 is independent of that buffer and encodes whatever
 * bytes it is given.
 */
#include "view/ByteStream.h"

#include "host/model/Varint.h"

namespace view {

void ByteStream::PutVarint(U64 value) {
    host::PutVarint(value, [this](U8 byte) { mBytes.push_back(static_cast<char>(byte)); });
}

void ByteStream::PutSigned(S64 value) {
    PutVarint(host::ZigZag(value));
}

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t whole = bytes.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        const U32 v = (U32{in[i]} << 16) | (U32{in[i + 1]} << 8) | U32{in[i + 2]};
        out.push_back(kDigits[(v >> 18) & 63]);
        out.push_back(kDigits[(v >> 12) & 63]);
        out.push_back(kDigits[(v >> 6) & 63]);
        out.push_back(kDigits[v & 63]);
    }
    // One or two bytes are left over; they fill the top of the 24 bits and '=' completes the four
    // digits. A lone 0x77 splits into 29 and 48, giving "dw==".
    const std::size_t rest = bytes.size() - whole;
    if (rest > 0) {
        U32 v = U32{in[whole]} << 16;
        if (rest == 2) v |= U32{in[whole + 1]} << 8;
        out.push_back(kDigits[(v >> 18) & 63]);
        out.push_back(kDigits[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kDigits[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

}  // namespace view
