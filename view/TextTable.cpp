/*
 * Numbers text sets by their position in mSets and writes them out in that order, so an index from
 * Intern selects the same set in the JSON array.
 */
#include "view/TextTable.h"

#include "view/JsonText.h"

namespace view {

U32 TextTable::Intern(const std::vector<std::string>& texts) {
    if (texts.size() == 1) {
        const auto found = mSingles.find(texts.front());
        if (found != mSingles.end()) return found->second;
        const auto index = static_cast<U32>(mSets.size());
        mSingles.emplace(texts.front(), index);
        mSets.push_back(texts);
        return index;
    }
    // The key keeps each text's length, so that no two different sets share a key.
    mKey.clear();
    // {"ab","c"} gives 2:ab1:c, while {"a","bc"} gives 1:a2:bc.
    for (const std::string& text : texts) {
        mKey += std::to_string(text.size());
        mKey.push_back(':');
        mKey += text;
    }
    // The size before the push is the new set's index; for a known key try_emplace ignores it and
    // keeps the old one.
    const auto [it, added] = mOthers.try_emplace(mKey, static_cast<U32>(mSets.size()));
    if (added) mSets.push_back(texts);
    return it->second;
}

std::string TextTable::Json() const {
    std::string out = "[";
    for (std::size_t i = 0; i < mSets.size(); ++i) {
        if (i > 0) out.push_back(',');
        out.push_back('[');
        for (std::size_t j = 0; j < mSets[i].size(); ++j) {
            if (j > 0) out.push_back(',');
            AppendJsonString(out, mSets[i][j]);
        }
        out.push_back(']');
    }
    out.push_back(']');
    return out;
}

}  // namespace view
