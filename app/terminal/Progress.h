// A progress line on standard error ("decoding: 42%"), redrawn in place. Shown only when
// standard error is a terminal and the program does not run in CI, so that pipes, logs and
// tests never see it, and not while the output goes to a terminal: there the output shows
// itself, and a line drawn between its bytes would stand inside its lines.
#pragma once

#include <string>

#include "host/types/AnalyzerTypes.h"

namespace app {

class ProgressLine {
  public:
    // `output_on_terminal`: what the command writes goes to a terminal as it is made.
    explicit ProgressLine(bool output_on_terminal = false);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool Enabled() const { return mEnabled; }

    // "what: 42%" for `done` of `total`; nothing when total is 0.
    void ShowPercent(const std::string& what, U64 done, U64 total);
    // "what: 123456 samples", where the total is not known yet.
    void ShowCount(const std::string& what, U64 count);
    // Removes the line.
    void Clear();

    // Whether the output named as -o names it ("-" standard output) is a terminal.
    static bool OutputIsTerminal(const std::string& target);

  private:
    void Draw(const std::string& text);

    bool mEnabled;
    std::string mShown;
};

}  // namespace app
