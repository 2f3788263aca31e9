// The distinct text sets that the plug-in gives for frames, each kept once. A text set is
// what one text call leaves in the results object (GetResultStrings): a bubble's texts
// from the shortest to the longest, or a table line. A million frames of 8-bit words use
// a few hundred sets, so the page stores one small index per frame and text.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace view {

class TextTable {
  public:
    // The index of this set, added when new.
    U32 Intern(const std::vector<std::string>& texts);

    U64 Size() const { return mSets.size(); }
    // The sets as a JSON array of arrays of strings, in index order.
    std::string Json() const;

  private:
    std::vector<std::vector<std::string>> mSets;
    // Sets of one text (nearly all), found by the text itself without building a key.
    std::unordered_map<std::string, U32> mSingles;
    std::unordered_map<std::string, U32> mOthers;
    std::string mKey;
};

}  // namespace view
