/*
 * Reads an option's type name as a list of alternatives. ReadValueForm splits it with
 * Alternatives, keeps each literal word as a choice, and reduces the placeholders to their
 * distinct kinds through KindOf.
 */
#include "manual/ValueForm.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace manual {

namespace {

// The placeholder words that say what a value is, by the word that begins the
// alternative; what follows it (".vcd") does not change the kind.
constexpr std::pair<std::string_view, ValueKind> kPlaceholderKinds[] = {
    {"CH", ValueKind::Line},
    {"FILE", ValueKind::File},
    {"PATH", ValueKind::File},
    {"@FILE", ValueKind::AtFile},
};

// Compares the whole leading upper-case word, with its @ if there is one: FILE.sr gives FILE, a
// match, while CHAN is not taken for CH and is Other.
ValueKind KindOf(const std::string& alternative) {
    std::size_t end = alternative.starts_with('@') ? 1 : 0;
    while (end < alternative.size() && std::isupper(static_cast<unsigned char>(alternative[end]))) {
        ++end;
    }
    const std::string_view word = std::string_view(alternative).substr(0, end);
    for (const auto& [name, kind] : kPlaceholderKinds) {
        if (name == word) return kind;
    }
    return ValueKind::Other;
}

}  // namespace

bool IsPlaceholder(const std::string& word) {
    return std::any_of(word.begin(), word.end(),
                       [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
}

std::vector<std::string> Alternatives(const std::string& type_name) {
    std::vector<std::string> alternatives;
    std::size_t begin = 0;
    while (begin <= type_name.size()) {
        // Without a further bar the piece runs to the end, and begin then passes the size and ends
        // the loop. Empty pieces are dropped: "hex||dec" gives hex and dec, an empty name gives
        // nothing.
        const std::size_t bar = std::min(type_name.find('|', begin), type_name.size());
        if (bar > begin) alternatives.push_back(type_name.substr(begin, bar - begin));
        begin = bar + 1;
    }
    return alternatives;
}

ValueForm ReadValueForm(const std::string& type_name) {
    ValueForm form;
    for (const std::string& alternative : Alternatives(type_name)) {
        if (!IsPlaceholder(alternative)) {
            form.choices.push_back(alternative);
            continue;
        }
        const ValueKind kind = KindOf(alternative);
        if (std::find(form.kinds.begin(), form.kinds.end(), kind) == form.kinds.end()) {
            form.kinds.push_back(kind);
        }
    }
    return form;
}

}  // namespace manual
