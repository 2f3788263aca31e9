/*
 * Copies a text one UTF-8 sequence at a time, writing control characters and invalid bytes as
 * \xNN.
 */
#include "app/terminal/TerminalText.h"

#include "host/io/Utf8.h"

namespace app {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    // The high four bits come first: 0x1b gives the digits 1 and b.
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

// The C1 controls U+0080 to U+009F, which some terminals obey as they do ESC sequences.
bool IsC1Control(std::string_view sequence) {
    // No lower bound is needed, as the second byte of a valid sequence is at least 0x80.
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
           static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

}  // namespace

std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = host::Utf8SequenceLength(text, at);
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            AppendEscaped(out, byte);
            // Only one byte is skipped, so a valid character right after a stray byte is still
            // kept.
            ++at;
            continue;
        }
        const std::string_view sequence = text.substr(at, length);
        if (IsC1Control(sequence)) {
            for (const char c : sequence) AppendEscaped(out, static_cast<unsigned char>(c));
        } else {
            out += sequence;
        }
        at += length;
    }
    return out;
}

}  // namespace app
