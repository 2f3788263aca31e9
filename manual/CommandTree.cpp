/*
 * Copies the parser's objects into plain CommandDoc values and answers questions about the copies.
 * DescribeCommand walks the commands recursively, sorting each visible option into positionals or
 * dashed options. OptionWords puts the dashes before the bare names, and SpelledNames and
 * AcceptedOptions build on it. AcceptedOptions returns pointers into the values it is given, so
 * these must outlive its result.
 */
#include "manual/CommandTree.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace manual {

namespace {

// Fills in the names alone. DescribeOption needs no more for an excluded option, and describing
// that one in full would recurse without end where two options exclude each other.
OptionDoc NamesOf(const CLI::Option& option) {
    OptionDoc doc;
    doc.short_names = option.get_snames();
    doc.long_names = option.get_lnames();
    return doc;
}

OptionDoc DescribeOption(const CLI::Option& option) {
    OptionDoc doc = NamesOf(option);
    doc.type_name = option.get_type_name();
    doc.description = option.get_description();
    doc.group = option.get_group();
    // An option whose value may be left out, expecting 0 to 1, still counts as taking one; only a
    // maximum of 0 makes a flag.
    doc.takes_value = option.get_expected_max() > 0;
    doc.required = option.get_required();
    for (const CLI::Option* excluded : option.get_excludes()) {
        doc.excludes.push_back(SpelledNames(NamesOf(*excluded)));
    }
    // The parser keeps them in a set ordered by address; the page should not depend on it.
    std::sort(doc.excludes.begin(), doc.excludes.end());
    return doc;
}

}  // namespace

CommandDoc DescribeCommand(const CLI::App& command) {
    CommandDoc doc;
    doc.name = command.get_name();
    doc.description = command.get_description();
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_group().empty()) continue;
        // An option declared as both, such as "file,--file", is listed among the options, under
        // its dashed name.
        if (option->get_positional() && !option->nonpositional()) {
            doc.positionals.push_back(
                {option->get_name(), option->get_description(), option->get_required()});
        } else {
            doc.options.push_back(DescribeOption(*option));
        }
    }
    // The empty filter selects the overload that returns the declared subcommands; the one without
    // arguments returns those found on a parsed command line.
    for (const CLI::App* sub : command.get_subcommands({})) {
        if (sub->get_group().empty()) continue;
        doc.commands.push_back(DescribeCommand(*sub));
    }
    return doc;
}

std::vector<std::string> OptionWords(const OptionDoc& option) {
    std::vector<std::string> words;
    for (const std::string& name : option.short_names) words.push_back("-" + name);
    for (const std::string& name : option.long_names) words.push_back("--" + name);
    return words;
}

std::string SpelledNames(const OptionDoc& option) {
    std::string spelled;
    for (const std::string& word : OptionWords(option)) {
        if (!spelled.empty()) spelled += ", ";
        spelled += word;
    }
    return spelled;
}

std::vector<const OptionDoc*> AcceptedOptions(const CommandDoc* command,
                                              const CommandDoc& program) {
    std::vector<const OptionDoc*> accepted;
    std::vector<std::string> words;
    for (const CommandDoc* doc : {command, &program}) {
        if (doc == nullptr) continue;
        for (const OptionDoc& option : doc->options) {
            const std::vector<std::string> spelled = OptionWords(option);
            const bool known = std::any_of(spelled.begin(), spelled.end(), [&](const auto& word) {
                return std::find(words.begin(), words.end(), word) != words.end();
            });
            // One shared spelling drops the whole option: after a command's "-o, --output", a
            // program's "-o, --other" is left out, "--other" included.
            if (known) continue;
            words.insert(words.end(), spelled.begin(), spelled.end());
            accepted.push_back(&option);
        }
    }
    return accepted;
}

std::vector<std::string> GroupsInOrder(const std::vector<OptionDoc>& options) {
    std::vector<std::string> groups;
    for (const OptionDoc& option : options) {
        if (std::find(groups.begin(), groups.end(), option.group) == groups.end()) {
            groups.push_back(option.group);
        }
    }
    return groups;
}

}  // namespace manual
