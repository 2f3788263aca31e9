// TerminalText: what of a capture's text reaches the terminal, byte for byte.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/terminal/TerminalText.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

// One input and the exact bytes expected for it. Both are std::string, not char pointers, so that
// a text can hold a NUL byte.
struct EscapeCase {
    const char* name;
    std::string text;
    std::string shown;
};

// GoogleTest finds this by the argument's type and prints the name instead of the case's raw
// contents, control bytes included.
void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class TerminalTextCase : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalTextCase, ShowsWhatIsSafe) {
    EXPECT_EQ(app::TerminalText(GetParam().text), GetParam().shown);
}

// Well-formed UTF-8 passes unchanged; control characters and broken sequences are shown byte by
// byte as \x and two lower-case hex digits, so a carriage return becomes \x0d. A backslash in the
// text is not escaped itself. C2 9B is a control character and is escaped, while C2 A0, just past
// that range, is kept. "Nul" gives its length because a plain literal would end at the NUL, and
// the C1 literal is split because "2" would otherwise be read as another hex digit of \x9b.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalTextCase,
    ::testing::Values(EscapeCase{"Plain", "CLK", "CLK"}, EscapeCase{"Empty", "", ""},
                      EscapeCase{"PrintableAscii", " !\"#~\\", " !\"#~\\"},
                      EscapeCase{"WindowTitle", "\x1b]0;owned\a\x1b[2J",
                                 "\\x1b]0;owned\\x07\\x1b[2J"},
                      EscapeCase{"CarriageReturn", "MOSI\r", "MOSI\\x0d"},
                      EscapeCase{"LineFeedAndTab", "a\nb\tc", "a\\x0ab\\x09c"},
                      EscapeCase{"Nul", std::string("a\0b", 3), "a\\x00b"},
                      EscapeCase{"Delete", "\x7f", "\\x7f"},
                      EscapeCase{"Utf8Letters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8c",
                                 "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8c"},
                      EscapeCase{"C1ControlCsi",
                                 "\xc2\x9b"
                                 "2J",
                                 "\\xc2\\x9b2J"},
                      EscapeCase{"NoBreakSpaceIsNotAControl", "\xc2\xa0", "\xc2\xa0"},
                      EscapeCase{"StrayContinuationBytes", "\x80\xbf", "\\x80\\xbf"},
                      EscapeCase{"BytesNeverInUtf8", "\xc0\xc1\xf5\xff", "\\xc0\\xc1\\xf5\\xff"},
                      EscapeCase{"OverlongSlash", "\xc0\xaf", "\\xc0\\xaf"},
                      EscapeCase{"OverlongThreeBytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
                      EscapeCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      EscapeCase{"AboveU10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                      EscapeCase{"CutShortAtTheEnd", "ok\xe2\x82", "ok\\xe2\\x82"},
                      EscapeCase{"CutShortByAnEscape", "\xe2\x1b[m", "\\xe2\\x1b[m"}),
    test_support::CaseName());

}  // namespace
}  // namespace apptest
