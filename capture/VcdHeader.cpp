/*
 * Reads a VCD header word by word and builds the tables that tie identifier codes to lines. Read
 * dispatches on each keyword, and UntilEnd collects the words of that section. Scopes are opened
 * and closed as they come, so Declare can store the current scope with each wire it accepts.
 * Broken input throws, while variables that cannot become a line only give a warning. Once the
 * definitions end, the names are finished with the whole scope tree and the header is moved out.
 */
#include "capture/VcdHeader.h"

#include <array>
#include <charconv>

#include "capture/CaptureError.h"
#include "capture/VcdScopes.h"

namespace capture {

namespace {

struct TimeUnit {
    std::string_view name;
    U32 exponent;
};

constexpr std::array<TimeUnit, 6> kTimeUnits{{
    {"s", 0},
    {"ms", 3},
    {"us", 6},
    {"ns", 9},
    {"ps", 12},
    {"fs", 15},
}};

// Variable types that hold no logic level.
constexpr std::array<std::string_view, 5> kNonLogicTypes{"real", "realtime", "event", "string",
                                                         "shortreal"};

std::string At(U64 line) {
    return " at line " + std::to_string(line);
}

class HeaderReader {
  public:
    HeaderReader(VcdTokenizer& tokens, const WarningCallback& warnings)
        : mTokens(tokens), mWarnings(warnings) {}

    VcdHeader Read();

  private:
    // The words up to the next $end, which must come.
    std::vector<std::string> UntilEnd(std::string_view keyword);
    void Declare(const std::vector<std::string>& words, U64 line);
    // An empty callback drops the warning, and reading goes on just the same.
    void Warn(const std::string& text) const {
        if (mWarnings) mWarnings(text);
    }

    VcdTokenizer& mTokens;
    const WarningCallback& mWarnings;
    VcdHeader mHeader;
    VcdScopes mScopes;
};

std::vector<std::string> HeaderReader::UntilEnd(std::string_view keyword) {
    // Taken before more words are read, so that the error points at the start of the section and
    // not at the end of the input.
    const U64 line = mTokens.Line();
    std::vector<std::string> words;
    for (;;) {
        const std::string_view word = mTokens.Next();
        // An empty word means that the input has ended.
        if (word.empty()) ThrowMalformed(std::string(keyword) + At(line) + " has no $end");
        if (word == "$end") return words;
        words.emplace_back(word);
    }
}

// `words` are type, width, code and reference, in that order, then any parts of a bit select.
// Nothing is added to the header until the width has been parsed.
void HeaderReader::Declare(const std::vector<std::string>& words, U64 line) {
    if (words.size() < 4) ThrowMalformed("$var" + At(line) + " needs a type, width, code and name");
    const std::string& type = words[0];
    U64 width = 0;
    for (char c : words[1]) {
        // The limit is tested before each multiplication, so width stays near 10^10 at most and
        // cannot overflow. Leading zeros are accepted: "01" is a width of 1.
        if (c < '0' || c > '9' || width > 1'000'000'000) {
            ThrowMalformed("$var" + At(line) + " has a bad width \"" + words[1] + "\"");
        }
        width = width * 10 + static_cast<U64>(c - '0');
    }
    std::string reference = words[3];
    // Joined without spaces, so the words "data" and "[3]" become the name "data[3]".
    for (size_t i = 4; i < words.size(); ++i) reference += words[i];  // a bit select: "[3]"
    const U32 scope = mScopes.Current();

    // Added before the variable is judged, so codes of skipped variables are numbered too. A code
    // seen before returns its old number, which is how aliases come to share one.
    const U32 code = mHeader.codes.Add(words[2]);
    bool logic = true;
    for (std::string_view t : kNonLogicTypes) logic = logic && type != t;
    if (!logic) {
        Warn(type + " variable " + mScopes.ScopedName(scope, reference) +
             " is not a logic line; skipped");
    } else if (width != 1) {
        Warn("vector wire " + mScopes.ScopedName(scope, reference) + " (" + words[1] +
             " bits) is not supported; skipped");
    } else {
        // Keeps every line number below kTop, the largest U32.
        if (mHeader.line_codes.size() == VcdScopes::kTop - 1) {
            ThrowMalformed("$var" + At(line) + ": the VCD file declares too many wires");
        }
        // Both lists grow together, so that entry i of each describes line i.
        mHeader.names->Add(reference, scope);
        mHeader.line_codes.push_back(code);
    }
}

VcdHeader HeaderReader::Read() {
    for (;;) {
        const std::string_view word = mTokens.Next();
        // Taken before UntilEnd moves the tokenizer on; the errors below name this line.
        const U64 line = mTokens.Line();
        if (word.empty()) ThrowMalformed("the header ends without $enddefinitions");
        if (word == "$enddefinitions") {
            // Consumes the closing $end too, so the tokenizer is left at what follows the header.
            UntilEnd("$enddefinitions");
            break;
        }
        if (word == "$timescale") {
            std::string text;
            // Joined without spaces, so "1 ns" and "1ns" both arrive as "1ns".
            for (const std::string& w : UntilEnd("$timescale")) text += w;
            mHeader.timescale = ParseTimescale(text);
        } else if (word == "$scope") {
            const std::vector<std::string> words = UntilEnd("$scope");
            // The last word is the name: "module top" opens "top". A $scope without words still
            // opens a nameless scope, so that its $upscope has something to close.
            mScopes.Open(words.empty() ? std::string() : words.back());
        } else if (word == "$upscope") {
            UntilEnd("$upscope");
            if (!mScopes.Close()) ThrowMalformed("$upscope" + At(line) + " closes no $scope");
        } else if (word == "$var") {
            Declare(UntilEnd("$var"), line);
        } else if (word == "$comment") {
            // A comment may name the sample rate; any other is only text.
            if (auto named = RateNamedInComment(UntilEnd("$comment"))) mHeader.named_rate = named;
        } else if (word.front() == '$') {
            UntilEnd(word);  // $date, $version and others carry only text
        } else {
            ThrowMalformed("unexpected \"" + std::string(word) + "\"" + At(line) +
                           " in the VCD header");
        }
    }
    // A header with only vectors or non-logic variables ends here too, after its warnings.
    if (mHeader.line_codes.empty()) ThrowMalformed("the VCD file declares no scalar wires");
    // Must come after the last $var, since shared names can be marked only when all wires are
    // known. The scopes are given away here, so Read can run only once per reader.
    mHeader.names->Finish(std::move(mScopes));
    mHeader.codes.Trim();
    mHeader.line_codes.shrink_to_fit();
    return std::move(mHeader);
}

}  // namespace

Timescale ParseTimescale(std::string_view text) {
    const std::string bad =
        "bad $timescale \"" + std::string(text) + "\" (1, 10 or 100 s, ms, us, ns, ps or fs)";
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // The leading digits are the number and all the rest is the unit: "100ps" splits into "100"
    // and "ps".
    const std::string_view number = text.substr(0, digits);
    const std::string_view unit = text.substr(digits);
    Timescale timescale;
    // Compared as text, so "01" or "1000" is refused and a long run of digits cannot overflow.
    if (number == "1") {
        timescale.multiplier = 1;
    } else if (number == "10") {
        timescale.multiplier = 10;
    } else if (number == "100") {
        timescale.multiplier = 100;
    } else {
        ThrowMalformed(bad);
    }
    for (const TimeUnit& u : kTimeUnits) {
        if (unit == u.name) {
            timescale.exponent = u.exponent;
            return timescale;
        }
    }
    ThrowMalformed(bad);
}

std::string TimescaleText(const Timescale& timescale) {
    for (const TimeUnit& u : kTimeUnits) {
        if (u.exponent == timescale.exponent) {
            return std::to_string(timescale.multiplier) + " " + std::string(u.name);
        }
    }
    // Reached for an exponent that has no unit name: multiplier 1 and exponent 4 give "1 e-4 s".
    return std::to_string(timescale.multiplier) + " e-" + std::to_string(timescale.exponent) + " s";
}

VcdHeader ReadVcdHeader(VcdTokenizer& tokens, const WarningCallback& warnings) {
    return HeaderReader(tokens, warnings).Read();
}

}  // namespace capture
