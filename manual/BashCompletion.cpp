/*
 * Generates a bash script from two fixed templates with tables between them. The templates hold
 * the logic that is the same for any program; the tables are shell functions built from the
 * command tree, and the main function asks them which options take values, how to complete a
 * value, which options exist and how many arguments are expected. The parts meet only through the
 * shared function prefix and the order of the shell arguments, so a change to either must be made
 * on both sides.
 */
#include "manual/BashCompletion.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "manual/ReplaceAll.h"
#include "manual/ValueForm.h"

namespace manual {

namespace {

// The helpers that the generated parts call; PREFIX stands for the function name. Each
// adds to COMPREPLY what begins with the word being completed ($1).
constexpr const char* kHelpers = R"sh(# Words out of a list ($2).
PREFIX_words() {
    local IFS=$' \t\n'
    COMPREPLY+=($(compgen -W "$2" -- "$1"))
}

# File names.
PREFIX_files() {
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -f -- "$1"))
}

# @ followed by a file name.
PREFIX_at_files() {
    [[ $1 == @* ]] || return 0
    local IFS=$'\n' path
    for path in $(compgen -f -- "${1#@}"); do
        if [[ -d $path ]]; then
            path+=/
            compopt -o nospace 2>/dev/null
        fi
        COMPREPLY+=("@$path")
    done
}

# The names of the lines of capture $2, asked of the program ($3); only for a .vcd or .sr
# file, whose header names them, so that asking is quick.
PREFIX_lines() {
    local capture=${2/#\~/$HOME} program=${3/#\~/$HOME}
    case $capture in
        *.vcd | *.sr) ;;
        *) return 0 ;;
    esac
    [[ -f $capture ]] || return 0
    local IFS=$'\n' name
    for name in $("$program" LINES_COMMAND -- "$capture" 2>/dev/null); do
        [[ $name == "$1"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done
}
)sh";

// The function that bash calls. It scans the words before the cursor, then picks one completer. In
// "prog run --line = D0 a.vcd", where --line takes a value, "run" becomes the command, --line goes
// pending, "=" keeps it pending, D0 clears it, and a.vcd is the capture. With the cursor right
// after "=", the option is still pending, so its value is completed.
constexpr const char* kMain = R"sh(PREFIX() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local program=${COMP_WORDS[0]}
    COMPREPLY=()
    # What comes before the word: the command, the positional arguments (the first is the
    # capture), and an option still waiting for its value. bash splits --name=value into
    # "--name" "=" "value".
    local i word command="" capture="" pending="" positionals=0 only_arguments=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $pending ]]; then
            [[ $word == "=" ]] || pending=""
            continue
        fi
        if [[ -z $only_arguments && $word == -* ]]; then
            if [[ $word == -- ]]; then
                only_arguments=1
            elif PREFIX_takes_value "$command" "$word"; then
                pending=$word
            fi
        elif [[ $word == "=" ]]; then
            :
        elif [[ -z $command ]]; then
            command=$word
        else
            ((positionals++ == 0)) && capture=$word
        fi
    done
    [[ $cur == "=" ]] && cur=""

    if [[ -n $pending ]]; then
        PREFIX_value "$command" "$pending" "$cur" "$capture" "$program"
    elif [[ -z $command && $cur != -* ]]; then
        PREFIX_words "$cur" "COMMANDS"
    elif [[ -n $only_arguments || $cur != -* ]] &&
        ((positionals < $(PREFIX_positionals "$command"))); then
        PREFIX_files "$cur"
    elif [[ -z $only_arguments ]]; then
        PREFIX_words "$cur" "$(PREFIX_options "$command")"
    fi
    return 0
}
)sh";

// One blank between words suits compgen -W, which splits its list by the IFS that the words helper
// sets.
std::string Joined(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) {
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    return joined;
}

// Every spelling of the options that `command` accepts.
std::vector<std::string> OptionWordsOf(const CommandDoc* command, const CommandDoc& program) {
    std::vector<std::string> words;
    for (const OptionDoc* option : AcceptedOptions(command, program)) {
        for (const std::string& word : OptionWords(*option)) words.push_back(word);
    }
    return words;
}

// A case pattern matching "COMMAND WORD" for each word of the option; the program's own
// options match after any command.
std::string CasePattern(const std::string& command, const OptionDoc& option, bool program_own) {
    std::string pattern;
    for (const std::string& word : OptionWords(option)) {
        if (!pattern.empty()) pattern += " | ";
        // For command "run" with words -l and --line this gives "run -l" | "run --line", each in
        // its quotes. A program option gives *" -h": the star stays outside the quotes to act as a
        // wildcard, and it also matches the empty command of a line that has none yet.
        pattern += program_own ? "*\" " + word + "\"" : "\"" + command + " " + word + "\"";
    }
    return pattern;
}

// The calls that complete the option's value.
std::string ValueActions(const OptionDoc& option, const std::string& prefix) {
    // The calls run inside the generated value function, so $3, $4 and $5 are its word, capture
    // and program. Each helper appends to COMPREPLY, so an option with both choices and a file
    // kind offers the two together.
    const ValueForm form = ReadValueForm(option.type_name);
    std::string actions;
    if (!form.choices.empty())
        actions += prefix + "_words \"$3\" \"" + Joined(form.choices) + "\"; ";
    for (ValueKind kind : form.kinds) {
        switch (kind) {
            case ValueKind::Line:
                actions += prefix + "_lines \"$3\" \"$4\" \"$5\"; ";
                break;
            case ValueKind::File:
                actions += prefix + "_files \"$3\"; ";
                break;
            case ValueKind::AtFile:
                actions += prefix + "_at_files \"$3\"; ";
                break;
            // No helper is called for this kind, so by itself it offers nothing.
            case ValueKind::Other:
                break;
        }
    }
    // Every action ends in a semicolon and a blank, which are cut from the last one because the
    // caller closes the case arm. Without any action the arm holds the shell's no-op.
    return actions.empty() ? ":" : actions.substr(0, actions.size() - 2);
}

// Calls `each(command name, option, is the program's own)` for every option that takes a
// value, the commands' first.
template <typename Each>
void ForEachValueOption(const CommandDoc& program, Each each) {
    // The order matters: a shell case takes the first arm that matches, so a command's own option
    // wins over a program option of the same spelling, whose pattern begins with a wildcard.
    for (const CommandDoc& command : program.commands) {
        for (const OptionDoc& option : command.options) {
            if (option.takes_value) each(command.name, option, false);
        }
    }
    for (const OptionDoc& option : program.options) {
        if (option.takes_value) each(std::string(), option, true);
    }
}

// The generated tables; `prefix` is the function name that every helper begins with.
void WriteTables(std::ostringstream& out, const CommandDoc& program, const std::string& prefix) {
    // The result is an exit status, 0 for yes. Options that are flags get no arm and fall through
    // to 1, so the main function does not swallow the word after them as a value.
    out << "# Whether option $2 of command $1 takes a value.\n"
        << prefix << "_takes_value() {\n"
        << "    case \"$1 $2\" in\n";
    ForEachValueOption(program, [&](const std::string& command, const OptionDoc& option, bool own) {
        out << "        " << CasePattern(command, option, own) << ") return 0 ;;\n";
    });
    out << "    esac\n    return 1\n}\n\n";

    out << "# Completes the value ($3) of option $2 of command $1; $4 is the capture, $5 the "
           "program.\n"
        << prefix << "_value() {\n    case \"$1 $2\" in\n";
    // Walks the same options as the table above, so each option that can be left pending has an
    // arm here.
    ForEachValueOption(program, [&](const std::string& command, const OptionDoc& option, bool own) {
        out << "        " << CasePattern(command, option, own) << ") "
            << ValueActions(option, prefix) << " ;;\n";
    });
    out << "    esac\n}\n\n";

    out << "# The options of command $1.\n" << prefix << "_options() {\n    case $1 in\n";
    for (const CommandDoc& command : program.commands) {
        out << "        \"" << command.name << "\") echo \""
            << Joined(OptionWordsOf(&command, program)) << "\" ;;\n";
    }
    // Serves an empty command, when an option is typed before any command, and a name that is not
    // in the tree.
    out << "        *) echo \"" << Joined(OptionWordsOf(nullptr, program)) << "\" ;;\n"
        << "    esac\n}\n\n";

    out << "# How many positional arguments command $1 takes.\n"
        << prefix << "_positionals() {\n"
        << "    case $1 in\n";
    for (const CommandDoc& command : program.commands) {
        out << "        \"" << command.name << "\") echo " << command.positionals.size() << " ;;\n";
    }
    // An unknown command takes no arguments, so no file names are offered for it.
    out << "        *) echo 0 ;;\n    esac\n}\n\n";
}

}  // namespace

std::string CompletionFunctionName(const std::string& program) {
    std::string name = "_" + program;
    // Only hyphens are replaced; other characters of the program's name enter the function name as
    // they are.
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

std::string WriteBashCompletion(const CommandDoc& program, const CompletionQueries& queries) {
    const std::string prefix = CompletionFunctionName(program.name);
    std::vector<std::string> commands;
    for (const CommandDoc& command : program.commands) commands.push_back(command.name);
    // Works on a copy of the template. The first two tokens cannot be mistaken for each other:
    // LINES_COMMAND lacks the final S of COMMANDS.
    const auto fill = [&](std::string text) {
        ReplaceAll(text, "LINES_COMMAND", queries.lines_command);
        ReplaceAll(text, "COMMANDS", Joined(commands));
        ReplaceAll(text, "PREFIX", prefix);
        return text;
    };

    std::ostringstream out;
    out << "# bash completion for " << program.name
        << "; written by the program from its own commands and options.\n\n"
        << fill(kHelpers) << "\n";
    WriteTables(out, program, prefix);
    // bash passes the function the program, the current word and the previous one, but the main
    // template reads COMP_WORDS instead, since it needs the whole line up to the cursor.
    out << fill(kMain) << "\ncomplete -F " << prefix << " " << program.name << "\n";
    return out.str();
}

}  // namespace manual
