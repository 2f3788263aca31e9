/*
 * Escapes text byte by byte for groff. RoffText copies ASCII with a few substitutions and hands
 * each higher byte to DecodeCodePoint, whose result UnicodeEscape writes out. RoffValue splits a
 * value form into alternatives and sets each in its fonts, with the words still going through
 * RoffText.
 */
#include "manual/RoffText.h"

#include <cctype>
#include <cstdio>

#include "manual/ValueForm.h"

namespace manual {

namespace {

// The length of the UTF-8 sequence that `lead` begins, or 0 for a byte that begins none.
std::size_t SequenceLength(unsigned char lead) {
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 code points past
    // U+10FFFF, so both give 0, as do stray continuation bytes.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 0;
    if (lead >= 0xC2) return 2;
    return 0;
}

// The code point of the sequence at `text[at]`, advancing `at` past it; U+FFFD for a
// byte that is not valid UTF-8.
unsigned DecodeCodePoint(const std::string& text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = SequenceLength(lead);
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: for 0xC3 0xA9 the length is 2, the mask 0x1F, and 3
    // << 6 | 0x29 gives 0xE9.
    unsigned code = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read again in
            // its turn and not lost.
            ++at;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    at += length;
    return code;
}

std::string UnicodeEscape(unsigned code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\[u%04X]", code);
    return buffer;
}

std::string Font(const std::string& text, char font) {
    return std::string("\\f") + font + RoffText(text) + "\\fR";
}

// A placeholder alternative: its upper-case words in italics, the rest ("@", ".vcd") bold.
std::string RoffPlaceholder(const std::string& alternative) {
    std::string out;
    std::size_t at = 0;
    while (at < alternative.size()) {
        const bool upper = std::isupper(static_cast<unsigned char>(alternative[at])) != 0;
        std::size_t end = at;
        while (end < alternative.size() &&
               (std::isupper(static_cast<unsigned char>(alternative[end])) != 0) == upper) {
            ++end;
        }
        out += Font(alternative.substr(at, end - at), upper ? 'I' : 'B');
        at = end;
    }
    return out;
}

}  // namespace

std::string RoffText(const std::string& text) {
    std::string out;
    // Needed only at the start: newlines inside the text become spaces, so no later character can
    // begin an input line.
    if (text.starts_with('.') || text.starts_with('\'')) out += "\\&";
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (static_cast<unsigned char>(c) >= 0x80) {
            out += UnicodeEscape(DecodeCodePoint(text, at));
            continue;
        }
        ++at;
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string RoffValue(const std::string& type_name) {
    std::string out;
    for (const std::string& alternative : Alternatives(type_name)) {
        if (!out.empty()) out += '|';
        out += IsPlaceholder(alternative) ? RoffPlaceholder(alternative) : Font(alternative, 'B');
    }
    return out;
}

}  // namespace manual
