/*
 * Walks the text one UTF-8 sequence at a time and appends it as a quoted literal. Sequence length
 * picks the path: invalid bytes are replaced, longer sequences copied whole, and single bytes
 * escaped where needed.
 */
#include "view/JsonText.h"

#include <cstdio>

#include "host/io/Utf8.h"

namespace view {

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        const std::size_t length = host::Utf8SequenceLength(text, at);
        if (length == 0) {
            // Bytes that are not UTF-8 (a capture's names may hold any) become U+FFFD, so
            // the page and its JSON stay valid.
            out += "\\uFFFD";
            // Skipping just one byte lets decoding resume at the next one, so a valid character
            // after a bad byte survives; two bad bytes in a row give two replacements.
            ++at;
            continue;
        }
        if (length > 1) {
            out += text.substr(at, length);
            at += length;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || c == '<' || c == '>' || c == '&' || byte == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
                    out += escape;
                } else {
                    out.push_back(c);
                }
        }
        ++at;
    }
    out.push_back('"');
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

}  // namespace view
