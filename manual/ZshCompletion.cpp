/*
 * Writes a zsh script made of two helper functions and a main function that completes in two
 * stages. The first _arguments call offers the program's options and the command names; the
 * second, chosen by the command on the line, offers that command's options and positionals.
 * Descriptions pass through two layers of escaping, EntryText for _arguments and then Quoted for
 * the shell, and must do so in this order, since the shell undoes its own layer first.
 */
#include "manual/ZshCompletion.h"

#include <sstream>
#include <vector>

#include "manual/ReplaceAll.h"
#include "manual/ValueForm.h"

namespace manual {

namespace {

// The helpers; PREFIX stands for "_" and the program's name, PROGRAM for the variable that
// holds the program as the line names it, LINES_COMMAND for the query of a capture's line
// names.
constexpr const char* kHelpers =
    R"zsh(# The names of the lines of the capture given earlier on the line, asked of the program;
# only for a .vcd or .sr file, whose header names them, so that asking is quick.
PREFIX_lines() {
    local capture=${(Q)line[1]}
    capture=${capture/#\~/$HOME}
    [[ $capture == *.(vcd|sr) && -f $capture ]] || return 1
    local -a names
    names=(${(f)"$(${~PROGRAM} LINES_COMMAND -- $capture 2>/dev/null)"})
    _wanted lines expl 'line' compadd -a names
}

# @ followed by a file name.
PREFIX_at_files() {
    compset -P @ || return 1
    _files
}
)zsh";

// Text inside single quotes.
std::string Quoted(const std::string& text) {
    std::string quoted = text;
    // Closes the quotes, adds an escaped quote and opens them again: don't becomes don'\''t. The
    // caller writes the outer quotes.
    ReplaceAll(quoted, "'", "'\\''");
    return quoted;
}

// Text for a part of an _arguments entry, where the characters that end a part are escaped.
std::string EntryText(const std::string& text, const std::string& special) {
    std::string escaped;
    for (char c : text) {
        if (special.find(c) != std::string::npos || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Gives the action that completes the value: literal choices as one list, then the actions for the
// kinds that have one. For "dec|FILE" the result is _alternative 'v0:value:(dec)'
// 'v1:value:_files'.
std::string ValueAction(const OptionDoc& option, const std::string& prefix) {
    const ValueForm form = ReadValueForm(option.type_name);
    std::vector<std::string> actions;
    if (!form.choices.empty()) {
        std::string list = "(";
        for (const std::string& choice : form.choices) {
            if (list.size() > 1) list += ' ';
            list += EntryText(choice, " ():");
        }
        actions.push_back(list + ")");
    }
    for (ValueKind kind : form.kinds) {
        switch (kind) {
            case ValueKind::Line:
                actions.push_back(prefix + "_lines");
                break;
            case ValueKind::File:
                actions.push_back("_files");
                break;
            case ValueKind::AtFile:
                actions.push_back(prefix + "_at_files");
                break;
            case ValueKind::Other:
                break;
        }
    }
    // A lone space tells _arguments that a value is due but has no matches to offer; the option's
    // message can still be shown.
    if (actions.empty()) return " ";
    if (actions.size() == 1) return actions.front();
    // More than one kind: each is tried, as alternatives of one action.
    std::string alternatives = "_alternative";
    for (std::size_t i = 0; i < actions.size(); ++i) {
        alternatives += " 'v" + std::to_string(i) + ":value:" + actions[i] + "'";
    }
    return alternatives;
}

// One _arguments entry, e.g. '(-o --output)'{-o,--output=}'[output file]:FILE:_files'.
std::string OptionEntry(const OptionDoc& option, const std::string& prefix) {
    const std::vector<std::string> words = OptionWords(option);
    std::string excluded = "(";
    for (const std::string& word : words) excluded += (excluded.size() > 1 ? " " : "") + word;
    for (const std::string& spelled : option.excludes) {
        // An entry may join several names, as in "-j, --json"; splitting at commas and skipping
        // the space gives the separate words that the list needs.
        std::istringstream names(spelled);
        for (std::string name; std::getline(names >> std::ws, name, ',');) excluded += " " + name;
    }
    excluded += ")";

    std::string names;
    for (const std::string& word : words) {
        if (!names.empty()) names += ',';
        // The = lets the value follow in the same word or in the next, as --output=FILE or
        // --output FILE.
        names += word + (option.takes_value && word.starts_with("--") ? "=" : "");
    }
    // The braces stand outside the quotes so that the shell expands them into one entry for each
    // name. A single name goes without, because {--json} would stay literal.
    if (words.size() > 1) names = "{" + names + "}";

    std::string entry =
        "'" + excluded + "'" + names + "'[" + Quoted(EntryText(option.description, "[]")) + "]";
    if (option.takes_value) {
        entry += ':';
        entry += Quoted(EntryText(option.type_name, ":"));
        entry += ':';
        entry += Quoted(ValueAction(option, prefix));
    }
    return entry + "'";
}

void WriteOptionEntries(std::ostringstream& out, const CommandDoc* command,
                        const CommandDoc& program, const std::string& prefix,
                        const std::string& indent) {
    for (const OptionDoc* option : AcceptedOptions(command, program)) {
        // Each entry ends in a line continuation, so the caller must write a further line of the
        // same _arguments call after the last.
        out << indent << OptionEntry(*option, prefix) << " \\\n";
    }
}

std::string CommandEntry(const CommandDoc& command) {
    std::string entry = "'";
    entry += Quoted(EntryText(command.name, ":") + ":" + command.description);
    entry += '\'';
    return entry;
}

}  // namespace

std::string WriteZshCompletion(const CommandDoc& program, const CompletionQueries& queries) {
    const std::string prefix = "_" + program.name;
    // A variable's name takes no hyphen.
    const std::string program_variable = CompletionFunctionName(program.name) + "_program";
    std::string helpers = kHelpers;
    // Each pass also scans what the earlier ones inserted, so the lines command must not contain
    // PROGRAM or PREFIX in capitals.
    ReplaceAll(helpers, "LINES_COMMAND", queries.lines_command);
    ReplaceAll(helpers, "PROGRAM", program_variable);
    ReplaceAll(helpers, "PREFIX", prefix);

    std::ostringstream out;
    // The program's name is saved from $words[1] before _arguments runs, because the *:: entry
    // makes $words begin at the command by the time the argument state is handled.
    out << "#compdef " << program.name << "\n# zsh completion for " << program.name
        << "; written by the program from its own commands and options.\n\n"
        << helpers << "\n"
        << prefix << "() {\n"
        << "    local curcontext=$curcontext state state_descr line ret=1\n"
        << "    local " << program_variable << "=$words[1]\n"
        << "    typeset -A opt_args\n"
        << "    _arguments -C \\\n";
    WriteOptionEntries(out, nullptr, program, prefix, "        ");
    out << "        '1:command:->command' \\\n"
        << "        '*::argument:->argument' && ret=0\n"
        << "    case $state in\n"
        << "        command)\n"
        << "            local -a commands=(\n";
    for (const CommandDoc& command : program.commands) {
        out << "                " << CommandEntry(command) << "\n";
    }
    out << "            )\n"
        << "            _describe -t commands command commands && ret=0\n"
        << "            ;;\n"
        << "        argument)\n"
        << "            curcontext=${curcontext%:*:*}:" << program.name << "-$words[1]:\n"
        << "            case $words[1] in\n";
    for (const CommandDoc& command : program.commands) {
        out << "                " << command.name << ")\n"
            << "                    _arguments \\\n";
        WriteOptionEntries(out, &command, program, prefix, "                        ");
        for (const PositionalDoc& positional : command.positionals) {
            // One leading colon marks a required argument and two an optional one:
            // ':CAPTURE:_files' or '::CAPTURE:_files'.
            out << "                        '" << (positional.required ? "" : ":") << ":"
                << Quoted(EntryText(positional.name, ":")) << ":_files' \\\n";
        }
        out << "                        && ret=0\n"
            << "                    ;;\n";
    }
    // zsh autoloads the file as the function's body, so the first completion would only define the
    // functions; the call on the last line makes it produce matches too.
    out << "            esac\n"
        << "            ;;\n"
        << "    esac\n"
        << "    return ret\n"
        << "}\n\n"
        << prefix << " \"$@\"\n";
    return out.str();
}

}  // namespace manual
