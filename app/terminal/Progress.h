// A progress line on standard error ("decoding: 42%"), redrawn in place. Shown only when
// standard error is a terminal and the program does not run in CI, so that pipes, logs and
// tests never see it.
#pragma once

#include <string>

#include "host/types/AnalyzerTypes.h"

namespace app {

class ProgressLine {
  public:
    ProgressLine();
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

  private:
    void Draw(const std::string& text);

    bool mEnabled;
    std::string mShown;
};

}  // namespace app
