/*
 * Turns a page template and a CommandDoc into roff text. ReadTemplate first splits the template
 * into page lines and prose by command name; WriteManPage then checks that prose against the
 * program and goes through the lines, writing a generated part wherever a marker stands. Each
 * template error is thrown before any output is built. Text from the parser passes through
 * RoffText or RoffValue, while template text is copied as roff, unescaped.
 */
#include "manual/ManPage.h"

#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "manual/ReplaceAll.h"
#include "manual/RoffText.h"

namespace manual {

namespace {

// Matched at the very start of a line, so an indented marker is ordinary template text.
constexpr std::string_view kMarker = ".\\\" @";

// Built piece by piece: GCC 12 warns (-Wrestrict) where "literal" + a temporary inlines.
std::string Styled(const char* start, const std::string& text) {
    // The closing \fR selects roman rather than the previous font, so styled pieces can be put
    // side by side but not nested.
    std::string styled = start;
    styled += RoffText(text);
    styled += "\\fR";
    return styled;
}
std::string Bold(const std::string& text) {
    return Styled("\\fB", text);
}
std::string Italic(const std::string& text) {
    return Styled("\\fI", text);
}

// For -o, --output with the type FILE this gives \fB\-o\fR, \fB\-\-output\fR \fIFILE\fR, on one
// line as .TP needs for its tag.
std::string OptionHeading(const OptionDoc& option) {
    std::string heading;
    for (const std::string& word : OptionWords(option)) {
        if (!heading.empty()) heading += ", ";
        heading += Bold(word);
    }
    if (option.takes_value && !option.type_name.empty()) {
        heading += ' ';
        heading += RoffValue(option.type_name);
    }
    return heading;
}

// Adds the rules that the parser enforces to the description, as in "output file; required; not
// with \-\-json".
std::string OptionText(const OptionDoc& option) {
    std::string text = RoffText(option.description);
    if (option.required) text += "; required";
    for (const std::string& excluded : option.excludes) text += "; not with " + RoffText(excluded);
    return text;
}

void WriteOptions(std::ostringstream& out, const std::vector<OptionDoc>& options,
                  const std::string& group) {
    for (const OptionDoc& option : options) {
        // Callers run this once for each group, so options of one group come together even when
        // they were declared apart.
        if (option.group != group) continue;
        out << ".TP\n" << OptionHeading(option) << "\n" << OptionText(option) << "\n";
    }
}

// "quobe-spi decode [options] -o FILE CAPTURE", as roff text.
std::string UsageLine(const std::string& program, const CommandDoc& command) {
    std::string line = Bold(program) + " " + Bold(command.name);
    if (!command.options.empty()) line += " [" + Italic("options") + "]";
    for (const OptionDoc& option : command.options) {
        if (!option.required) continue;
        line += ' ';
        // The short name comes first in OptionWords, so -o is preferred to --output. At least one
        // name must exist; DescribeCommand meets this by filing purely positional options
        // elsewhere.
        line += Bold(OptionWords(option).front());
        if (option.takes_value) {
            line += ' ';
            line += RoffValue(option.type_name);
        }
    }
    for (const PositionalDoc& positional : command.positionals) {
        line += positional.required ? " " : " [";
        line += Italic(positional.name);
        if (!positional.required) line += ']';
    }
    return line;
}

void WriteSynopsis(std::ostringstream& out, const CommandDoc& program) {
    // .nf stops groff from filling, which would run the usage lines together into one paragraph;
    // .fi turns filling back on for what follows.
    out << ".nf\n"
        << Bold(program.name) << " [" << Italic("options") << "] " << Italic("command") << " ["
        << Italic("arguments") << "]\n";
    for (const CommandDoc& command : program.commands) {
        out << UsageLine(program.name, command) << "\n";
    }
    out << ".fi\n";
}

// A description from the parser is a phrase; the page gives it as a sentence.
std::string Sentence(const std::string& phrase) {
    if (phrase.empty() || phrase.ends_with('.')) return RoffText(phrase);
    return RoffText(phrase) + ".";
}

void WriteCommands(std::ostringstream& out, const CommandDoc& program,
                   const std::map<std::string, std::string>& about) {
    for (const CommandDoc& command : program.commands) {
        out << ".SS " << RoffText(command.name) << "\n"
            << UsageLine(program.name, command) << "\n.PP\n"
            << Sentence(command.description) << "\n";
        if (const auto prose = about.find(command.name); prose != about.end()) {
            // The prose is roff from the template and each of its lines already ends in a newline,
            // so it goes out as it is.
            out << prose->second;
        }
        for (const PositionalDoc& positional : command.positionals) {
            out << ".TP\n"
                << Italic(positional.name) << "\n"
                << RoffText(positional.description) << (positional.required ? "; required" : "")
                << "\n";
        }
        for (const std::string& group : GroupsInOrder(command.options)) {
            // .PP also ends the indentation that a preceding .TP entry left, so the group's name
            // starts at the margin.
            out << ".PP\n" << Italic(group + ":") << "\n";
            WriteOptions(out, command.options, group);
        }
    }
}

struct Template {
    std::vector<std::string> lines;            // the page, markers kept, @about blocks taken out
    std::map<std::string, std::string> about;  // prose by command name
};

Template ReadTemplate(const std::string& text, const std::string& version) {
    Template page;
    std::istringstream in(text);
    std::string line;
    std::string about_name;
    std::string about_text;
    bool in_about = false;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Done before the marker test, so the version is filled in alike in page lines, prose and
        // marker lines.
        ReplaceAll(line, "@VERSION@", version);
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!line.starts_with(kMarker)) {
            if (in_about) {
                about_text += line + "\n";
            } else {
                page.lines.push_back(line);
            }
            continue;
        }
        // The rest of the line is compared whole: a trailing space after "synopsis" makes it an
        // unknown marker.
        const std::string marker = line.substr(kMarker.size());
        if (marker.starts_with("about ")) {
            if (in_about) throw TemplateError(where + "@about inside @about " + about_name);
            about_name = marker.substr(6);
            about_text.clear();
            in_about = true;
        } else if (marker == "end") {
            if (!in_about) throw TemplateError(where + "@end without @about");
            if (!page.about.emplace(about_name, about_text).second) {
                throw TemplateError(where + "a second @about " + about_name);
            }
            in_about = false;
        } else if (marker == "synopsis" || marker == "options" || marker == "commands") {
            if (in_about) throw TemplateError(where + "@" + marker + " inside @about");
            page.lines.push_back(line);
        } else {
            throw TemplateError(where + "unknown marker @" + marker);
        }
    }
    if (in_about) throw TemplateError("@about " + about_name + " has no @end");
    return page;
}

}  // namespace

std::string WriteManPage(const CommandDoc& program, const std::string& page_template,
                         const std::string& version) {
    const Template page = ReadTemplate(page_template, version);
    // Prose left behind for a renamed command stops the page here; WriteCommands looks prose up by
    // command name and would drop it silently.
    for (const auto& [name, prose] : page.about) {
        bool known = false;
        for (const CommandDoc& command : program.commands) known = known || command.name == name;
        if (!known) throw TemplateError("@about " + name + ": the program has no such command");
    }
    std::ostringstream out;
    for (const std::string& line : page.lines) {
        if (line == std::string(kMarker) + "synopsis") {
            WriteSynopsis(out, program);
        } else if (line == std::string(kMarker) + "options") {
            for (const std::string& group : GroupsInOrder(program.options)) {
                WriteOptions(out, program.options, group);
            }
        } else if (line == std::string(kMarker) + "commands") {
            WriteCommands(out, program, page.about);
        } else {
            out << line << "\n";
        }
    }
    return out.str();
}

}  // namespace manual
