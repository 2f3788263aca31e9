// A capture keeps of each line what its selection says: transitions, a count, or nothing.
// Lines that keep no transitions read as having none and take no edge store; counted lines
// count what lies in the capture's bounds and set their level by what comes before.
#include <gtest/gtest.h>

#include <memory>

#include "host/model/Capture.h"
#include "host/model/LineNames.h"
#include "host/model/LineSelection.h"
#include "tests/support/CaseName.h"

namespace storage_test {
namespace {

using host::LineKeeping;

std::shared_ptr<const host::LineNames> Names(U32 count) {
    std::vector<std::string> names;
    for (U32 line = 0; line < count; ++line) names.push_back("L" + std::to_string(line));
    return std::make_shared<host::NameList>(std::move(names));
}

struct Case {
    const char* name;
    host::LineSelection selection;
    std::vector<LineKeeping> kept;
    std::vector<U32> with_transitions;
};

const Case kCases[] = {
    {"Default",
     {},
     {LineKeeping::Transitions, LineKeeping::Transitions, LineKeeping::Transitions},
     {0, 1, 2}},
    {"OneKeptOthersCounted",
     {LineKeeping::Count, {2}},
     {LineKeeping::Count, LineKeeping::Count, LineKeeping::Transitions},
     {2}},
    {"OneKeptOthersNothing",
     {LineKeeping::Nothing, {1, 7}},
     {LineKeeping::Nothing, LineKeeping::Transitions, LineKeeping::Nothing},
     {1}},
};

class Selected : public ::testing::TestWithParam<Case> {};

TEST_P(Selected, KeepsWhatTheSelectionSays) {
    const Case& c = GetParam();
    // Lines 0 and 2 start high.
    host::Capture capture(1'000'000, Names(3), c.selection,
                          [](U32 line) { return line == 1 ? BIT_LOW : BIT_HIGH; });
    capture.SetBounds({10, 99});
    const U32 samples[] = {2, 5, 20, 40};  // 5 lies before the bounds, then 2 inside
    for (U32 line = 0; line < 3; ++line) {
        capture.AddTransitions(line, samples, 3, 3);  // at 5, 8 and 23
        capture.AddTransition(line, 50);
    }
    capture.Finish(100);
    EXPECT_EQ(capture.LinesWithTransitions(), c.with_transitions);
    for (U32 line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(capture.Kept(line), c.kept[line]);
        EXPECT_EQ(capture.LineName(line), "L" + std::to_string(line));
        const bool started_high = line != 1;
        switch (c.kept[line]) {
            case LineKeeping::Nothing:
                EXPECT_EQ(capture.TransitionCount(line), 0u);
                EXPECT_EQ(capture.Edges(line).Published(), 0u);
                EXPECT_EQ(capture.InitialLevel(line), BIT_LOW);
                break;
            case LineKeeping::Count:
            case LineKeeping::Transitions:
                // Two transitions before sample 10 leave the level as it was.
                EXPECT_EQ(capture.InitialLevel(line), started_high ? BIT_HIGH : BIT_LOW);
                EXPECT_EQ(capture.TransitionCount(line), 2u);
                break;
        }
        if (c.kept[line] == LineKeeping::Transitions) {
            EXPECT_EQ(capture.Edges(line).At(0), 23u);
            EXPECT_EQ(capture.Edges(line).At(1), 50u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Selections, Selected, ::testing::ValuesIn(kCases),
                         test_support::CaseName());

}  // namespace
}  // namespace storage_test
