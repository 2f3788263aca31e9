/*
 * Makes the HTML text of a page and writes it out. BuildViewPage collects a capture's data and
 * pours it with title, style and script into the page template, while BuildServedPage fills the
 * same template with a stub of data and another script. WritePageFile hands finished text to the
 * host's file helpers. ReadExportText works apart from these: it has the results exported to a
 * temporary file and reads that back, passing warnings and errors on to the caller's diagnostics
 * scope.
 */
#include "view/ViewPage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>

#include "host/io/OutputTarget.h"
#include "host/sdk/AnalyzerHelpers.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/sdk/HostDiagnostics.h"
#include "view/PageAssets.h"
#include "view/PageData.h"

namespace view {

namespace {

// The export option that the plug-in registers; it is the first and only one.
constexpr U32 kExportOption = 0;
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

// Single quotes pass through unchanged, so the result suits element text and double-quoted
// attributes, not single-quoted ones.
std::string HtmlText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Fills the template's {{NAME}} places in one pass, so nothing inserted is read again.
std::string FillTemplate(std::string_view page, const std::string& title, const PageData& data,
                         std::string_view script = PageScript()) {
    const std::string html_title = HtmlText(title);
    struct Place {
        std::string_view name;
        std::string_view text;
    };
    // Only the title is escaped here; the other texts go in verbatim. The places hold views, so
    // the escaped title needs a named variable that outlives the loop.
    const Place places[] = {
        {"{{TITLE}}", html_title}, {"{{STYLE}}", PageStyle()},     {"{{SCRIPT}}", script},
        {"{{DATA}}", data.json},   {"{{BLOB}}", data.blob_base64},
    };
    std::string out;
    out.reserve(page.size() + data.json.size() + data.blob_base64.size() + script.size() +
                PageStyle().size());
    std::size_t at = 0;
    while (at < page.size()) {
        const std::size_t open = page.find("{{", at);
        if (open == std::string_view::npos) break;
        out.append(page.substr(at, open - at));
        const auto place = std::find_if(std::begin(places), std::end(places), [&](const Place& p) {
            return page.substr(open, p.name.size()) == p.name;
        });
        // Braces that start no known name are copied as they stand, and the search resumes right
        // behind them: "{{{{TITLE}}" gives "{{" followed by the title.
        if (place == std::end(places)) {
            out.append("{{");
            at = open + 2;
        } else {
            out.append(place->text);
            at = open + place->name.size();
        }
    }
    out.append(page.substr(std::min(at, page.size())));
    return out;
}

}  // namespace

std::string BuildViewPage(const ViewInput& input) {
    const PageData data = CollectPageData(input);
    return FillTemplate(PageTemplate(), input.title, data);
}

std::string BuildServedPage(const std::string& title) {
    return FillTemplate(PageTemplate(), title, PageData{"{\"served\":true}", ""}, ServedScript());
}

void WritePageFile(const std::string& page, const std::string& target) {
    void* file = AnalyzerHelpers::StartFile(target.c_str());
    if (file == nullptr) return;
    for (std::size_t at = 0; at < page.size(); at += kWriteChunk) {
        // The last chunk is shorter: 2.5 MiB go out as 1, 1 and 0.5 MiB. The chunk size also keeps
        // the cast to U32 below lossless.
        const std::size_t n = std::min(kWriteChunk, page.size() - at);
        AnalyzerHelpers::AppendToFile(reinterpret_cast<const U8*>(page.data() + at),
                                      static_cast<U32>(n), file);
    }
    AnalyzerHelpers::EndFile(file);
}

std::string ReadExportText(AnalyzerResults& results, DisplayBase base, const std::string& target) {
    // Fetched before the inner scope below is made, so that this is the caller's scope. It may be
    // null; a failure then shows only as an empty result.
    host::DiagnosticsScope* outer = host::DiagnosticsScope::Current();
    const auto fail = [&](const std::string& reason) {
        if (outer != nullptr)
            outer->AddFileError(target + ": cannot make the transcript: " + reason);
        return std::string();
    };
    const std::string directory = std::filesystem::temp_directory_path().string();
    std::unique_ptr<host::TemporaryFile> temporary;
    try {
        temporary = std::make_unique<host::TemporaryFile>(directory, false);
    } catch (const host::OutputError& e) {
        return fail(e.what());
    }
    {
        // The export's own errors name the temporary file; they are told as the page's.
        host::DiagnosticsScope scope(outer == nullptr || outer->EchoWarnings());
        results.WriteExportFile(temporary->Path().c_str(), base, kExportOption);
        if (outer != nullptr) {
            for (const std::string& warning : scope.Warnings()) outer->AddWarning(warning);
        }
        // An error such as "<temporary path>: disk full" loses its prefix here, and `fail` puts
        // the target's name in front instead. Warnings were passed on before this, so they reach
        // the caller even when the export fails.
        const std::string prefix = temporary->Path() + ": ";
        if (!scope.FileErrors().empty()) {
            const std::string& error = scope.FileErrors().front();
            return fail(error.starts_with(prefix) ? error.substr(prefix.size()) : error);
        }
        if (scope.FileErrorUntold()) return fail("out of memory");
    }
    std::ifstream in(temporary->Path(), std::ios::binary);
    if (!in) return fail(std::strerror(errno));
    std::ostringstream text;
    // An empty file sets failbit on `text` alone, so an empty export comes back as an empty string
    // with no error recorded.
    text << in.rdbuf();
    if (in.bad()) return fail("cannot read it back");
    return text.str();
}

}  // namespace view
