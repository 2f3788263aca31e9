/*
 * Turns the raw target of a request into a decoded path and a map of query values, and turns text
 * into JSON string literals. SplitTarget comes first and reports a refusal through its result and
 * `error`; QueryNumber and QueryText then read the map it filled. QueryNumber throws BadRequest
 * instead, which ServeApi::Answer turns into a 400.
 */
#include "app/serve/QueryText.h"

#include "host/io/Utf8.h"

namespace app::serve {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns `+` into a space and %XX into one byte: %41 gives 4 * 16 + 1 = 65, the letter A. On false,
// `out` holds what was decoded up to the bad escape.
bool Decode(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size()) return false;
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0) return false;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

}  // namespace

bool SplitTarget(const std::string& target, std::string& path,
                 std::map<std::string, std::string>& query, std::string& error) {
    const std::size_t mark = target.find('?');
    const std::string raw_path = target.substr(0, mark);
    // The length limit applies to the path as sent, before decoding; decoding can only shorten it.
    if (raw_path.empty() || raw_path.front() != '/' || raw_path.size() > kMaxPath ||
        !Decode(raw_path, path)) {
        error = "a malformed or overlong path";
        return false;
    }
    if (mark == std::string::npos) return true;
    const std::string raw = target.substr(mark + 1);
    std::size_t at = 0;
    // After the last pair `at` becomes size + 1, which ends the loop. The empty pieces of
    // "a=1&&b=2" or a trailing & are skipped.
    while (at <= raw.size()) {
        std::size_t end = raw.find('&', at);
        if (end == std::string::npos) end = raw.size();
        const std::string pair = raw.substr(at, end - at);
        at = end + 1;
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        std::string name, value;
        // The pair is split at its first = before decoding, so %26 and %3D can stand inside a
        // value. "a=b=c" gives a the value "b=c", and a bare "a" gives it an empty one.
        if (!Decode(pair.substr(0, equals), name) ||
            !Decode(equals == std::string::npos ? "" : pair.substr(equals + 1), value)) {
            error = "a badly encoded query";
            return false;
        }
        if (name.empty() || name.size() > 32 || value.size() > kMaxValue) {
            error = "a query parameter name or value is too long";
            return false;
        }
        // Checked before the insertion, so the map never grows past the limit here. The map is not
        // cleared first: entries the caller left in it count too.
        if (query.size() >= kMaxParameters) {
            error = "too many query parameters";
            return false;
        }
        if (!query.emplace(name, value).second) {
            error = "the query names " + name + " twice";
            return false;
        }
    }
    return true;
}

std::uint64_t QueryNumber(const std::map<std::string, std::string>& query, const std::string& name,
                          std::uint64_t low, std::uint64_t high,
                          std::optional<std::uint64_t> fallback) {
    const auto it = query.find(name);
    if (it == query.end()) {
        // The fallback is returned as it is, without the range check.
        if (fallback) return *fallback;
        throw BadRequest("the query needs " + name);
    }
    const std::string& text = it->second;
    // UINT64_MAX has 20 digits, so a longer text is refused even if it is only padded with zeros.
    if (text.empty() || text.size() > 20) throw BadRequest(name + " is not a number");
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') throw BadRequest(name + " is not a number");
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since the product would wrap. At 1844674407370955161 a further
        // digit 5 still fits and gives UINT64_MAX, while a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) throw BadRequest(name + " is out of range");
        value = value * 10 + digit;
    }
    if (value < low || value > high) {
        throw BadRequest(name + " must lie between " + std::to_string(low) + " and " +
                         std::to_string(high));
    }
    return value;
}

std::string QueryText(const std::map<std::string, std::string>& query, const std::string& name,
                      const std::string& fallback) {
    const auto it = query.find(name);
    return it == query.end() ? fallback : it->second;
}

std::string JsonQuoted(const std::string& text) {
    std::string out = "\"";
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7f) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // A length of 0 marks a byte that starts no valid sequence: that one byte becomes U+FFFD
        // and reading resumes at the next.
        const std::size_t length = host::Utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out + "\"";
}

}  // namespace app::serve
