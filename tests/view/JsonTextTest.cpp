// JsonString: every text becomes one valid JSON string that is also safe in a <script>.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "tests/support/CaseName.h"
#include "view/JsonText.h"

namespace {

// Compares the output of view::JsonString with a table of exact results, surrounding quotes
// included, and then has nlohmann's parser accept each one.
struct JsonCase {
    const char* name;
    std::string text;
    std::string json;
};

void PrintTo(const JsonCase& c, std::ostream* os) {
    *os << c.name;
}

class JsonTextCase : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonTextCase, IsValidJson) {
    const std::string json = view::JsonString(GetParam().text);
    EXPECT_EQ(json, GetParam().json);
    // Catches a table row whose expected text is itself malformed, which the comparison above
    // would let through.
    EXPECT_TRUE(nlohmann::json::accept(json)) << json;
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonTextCase,
    ::testing::Values(
        JsonCase{"Plain", "CLK", "\"CLK\""},
        JsonCase{"QuoteAndBackslash", "a\"b\\", "\"a\\\"b\\\\\""},
        JsonCase{"Markup", "</script>&", "\"\\u003C/script\\u003E\\u0026\""},
        JsonCase{"Controls", "\x1b]0;t\a\r\n\t\x7f", "\"\\u001B]0;t\\u0007\\r\\n\\t\\u007F\""},
        JsonCase{"Utf8Stays", "caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
        JsonCase{"StrayByte", "C\x80K", "\"C\\uFFFDK\""},
        JsonCase{"OverlongAndSurrogate", "\xc0\xaf\xed\xa0\x80",
                 "\"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\\uFFFD\""},
        JsonCase{"CutShort", "x\xe2\x82", "\"x\\uFFFD\\uFFFD\""}),
    test_support::CaseName());

}  // namespace
