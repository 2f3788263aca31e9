// SimpleArchive: every kind of item survives a round trip, the text is safe to paste into
// a shell or a JSON file, and reading answers false, leaving its target as it was, on a
// missing or malformed item, and keeps how the text was read for the host to judge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "host/sdk/HostDiagnostics.h"
#include "host/sdk/SimpleArchive.h"
#include "tests/support/CaseName.h"

namespace {

// The written text: printable ASCII without blanks, quotes or backslashes.
void ExpectShellAndJsonSafe(const std::string& text) {
    for (char c : text) {
        // Where plain char is signed, a byte such as 0xC3 would be negative. As unsigned it is
        // 195, which the check against 0x7F refuses and the message prints as a positive number.
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u > 0x20 && u < 0x7F && c != '"' && c != '\'' && c != '\\' && c != '`')
            << "character " << int(u) << " in " << text;
    }
}

TEST(SimpleArchive, EveryKindRoundTrips) {
    constexpr U64 kU64Max = std::numeric_limits<U64>::max();
    // The texts include characters that the written form itself uses: the percent sign starts an
    // escape and the comma parts the items. If either went out as it is, the text would be cut or
    // decoded wrongly. The last text adds bytes above 0x7F, DEL and control characters.
    const char* texts[] = {"QuobeSPIAnalyzer", "",
                           "with blank",       "quote\"s 'and' \\ back`",
                           "100% ,comma;",     "\xC3\xA9t\xC3\xA9\x7F\x01\n\t"};
    // The device is a 64-bit number and the index a 32-bit one, so each is tried at its largest
    // value beside a zero. The undefined channel has a written form of its own, without numbers.
    Channel channels[] = {UndefinedChannel(),  Channel(0, 2),       Channel(0, 0),
                          Channel(~U64{0}, 0), Channel(0, ~U32{0}), Channel(12345678901ull, 7)};
    // 0.1 and 1/3 have no exact binary form, so they come back equal only if enough digits are
    // written. The smallest denormal and infinity are the ends of the range. NaN has its own test
    // because it is unequal even to itself.
    const double doubles[] = {0.0,
                              -0.0,
                              0.1,
                              1.0 / 3.0,
                              -2.5e300,
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity()};

    // Items are read back by position, so the reads below must follow the order of these writes
    // exactly. An item added here needs its read at the same place there.
    SimpleArchive out;
    out << U64{0};
    out << kU64Max;
    out << U32{8};
    out << std::numeric_limits<U32>::max();
    out << std::numeric_limits<S64>::min();
    out << std::numeric_limits<S64>::max();
    out << S32{-3};
    out << std::numeric_limits<S32>::min();
    out << true;
    out << false;
    for (double d : doubles) out << d;
    for (const char* t : texts) out << t;
    for (Channel& c : channels) out << c;
    const std::string text = out.GetString();
    ExpectShellAndJsonSafe(text);

    SimpleArchive in;
    in.SetString(text.c_str());
    // The starting values differ from the first value expected in each variable, so a read that
    // answers true without storing anything is noticed.
    U64 u64 = 1;
    U32 u32 = 1;
    S64 s64 = 1;
    S32 s32 = 1;
    bool flag = false;
    EXPECT_TRUE(in >> u64);
    EXPECT_EQ(u64, 0u);
    EXPECT_TRUE(in >> u64);
    EXPECT_EQ(u64, kU64Max);
    EXPECT_TRUE(in >> u32);
    EXPECT_EQ(u32, 8u);
    EXPECT_TRUE(in >> u32);
    EXPECT_EQ(u32, std::numeric_limits<U32>::max());
    EXPECT_TRUE(in >> s64);
    EXPECT_EQ(s64, std::numeric_limits<S64>::min());
    EXPECT_TRUE(in >> s64);
    EXPECT_EQ(s64, std::numeric_limits<S64>::max());
    EXPECT_TRUE(in >> s32);
    EXPECT_EQ(s32, -3);
    EXPECT_TRUE(in >> s32);
    EXPECT_EQ(s32, std::numeric_limits<S32>::min());
    EXPECT_TRUE(in >> flag);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(in >> flag);
    EXPECT_FALSE(flag);
    for (double d : doubles) {
        double read = 42.0;
        EXPECT_TRUE(in >> read);
        EXPECT_EQ(read, d);
        // -0.0 == 0.0 holds, so the comparison above would miss a lost sign.
        EXPECT_EQ(std::signbit(read), std::signbit(d));
    }
    for (const char* t : texts) {
        const char* read = nullptr;
        EXPECT_TRUE(in >> read);
        // The empty text must come back as a pointer to an empty string, not as null.
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(read, t);
    }
    for (const Channel& c : channels) {
        Channel read(5, 5);
        EXPECT_TRUE(in >> read);
        EXPECT_EQ(read, c);
    }
}

TEST(SimpleArchive, NotANumberRoundTrips) {
    SimpleArchive out;
    out << std::numeric_limits<double>::quiet_NaN();
    SimpleArchive in;
    in.SetString(out.GetString());
    double read = 0.0;
    EXPECT_TRUE(in >> read);
    // NaN compares unequal to itself, so EXPECT_EQ could not confirm it. Its sign and payload bits
    // are not checked.
    EXPECT_TRUE(std::isnan(read));
}

// The settings string's numbers are written signed and read unsigned.
TEST(SimpleArchive, SignedSmallNumbersReadAsUnsigned) {
    SimpleArchive out;
    out << S32{0};
    out << S32{1};
    out << S32{-1};
    SimpleArchive in;
    in.SetString(out.GetString());
    U32 value = 7;
    EXPECT_TRUE(in >> value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(in >> value);
    EXPECT_EQ(value, 1u);
    // -1 must not wrap to 4294967295. The failed read leaves the 1 that the read before it stored.
    EXPECT_FALSE(in >> value);
    EXPECT_EQ(value, 1u);
}

TEST(SimpleArchive, ReadingPastTheEndAnswersFalseAndKeepsTargets) {
    SimpleArchive out;
    out << U32{5};
    SimpleArchive in;
    in.SetString(out.GetString());
    U32 first = 0;
    // This takes the only item. The test stops here if that fails, since the reads below count on
    // an archive that is at its end.
    ASSERT_TRUE(in >> first);

    U64 u64 = 11;
    U32 u32 = 12;
    S64 s64 = 13;
    S32 s32 = 14;
    bool flag = true;
    double d = 1.5;
    const char* text = "unchanged";
    Channel channel(3, 4);
    // The second round shows that failing at the end is lasting: a failed read of one type does
    // not make a later read succeed.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(in >> u64);
        EXPECT_FALSE(in >> u32);
        EXPECT_FALSE(in >> s64);
        EXPECT_FALSE(in >> s32);
        EXPECT_FALSE(in >> flag);
        EXPECT_FALSE(in >> d);
        EXPECT_FALSE(in >> text);
        EXPECT_FALSE(in >> channel);
    }
    EXPECT_EQ(u64, 11u);
    EXPECT_EQ(u32, 12u);
    EXPECT_EQ(s64, 13);
    EXPECT_EQ(s32, 14);
    EXPECT_TRUE(flag);
    EXPECT_EQ(d, 1.5);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(channel, Channel(3, 4));
}

TEST(SimpleArchive, EmptyOrMissingStringHoldsNoItem) {
    // The cast gives both list entries the type const char*, without which the list's type could
    // not be deduced. An empty string counts as no items, not as one empty item, so even a text
    // read fails.
    for (const char* source : {static_cast<const char*>(nullptr), ""}) {
        SimpleArchive in;
        in.SetString(source);
        const char* text = "unchanged";
        EXPECT_FALSE(in >> text);
        EXPECT_STREQ(text, "unchanged");
    }
}

// Reads the single item of `source` into a target of type T that holds `before`.
template <typename T>
bool ReadsAs(const char* source, T before) {
    // An exact-size copy, so that a read past its end is caught by the address sanitizer.
    const std::size_t length = std::strlen(source);
    auto exact = std::make_unique<char[]>(length + 1);
    std::memcpy(exact.get(), source, length + 1);
    SimpleArchive in;
    in.SetString(exact.get());
    T target = before;
    const bool ok = in >> target;
    // For const char* this compares pointers, not characters: after a failed read the target must
    // still hold the very address it was given.
    EXPECT_TRUE(ok || target == before) << "target changed by a failed read of " << source;
    // Only the answer is returned. A text that was read points into the local archive, which ends
    // here.
    return ok;
}

TEST(SimpleArchive, MalformedItemsAnswerFalse) {
    // The large numbers sit just past a limit: 4294967296 is 2^32 and 18446744073709551616 is
    // 2^64. Both would become 0 if the excess bits were dropped, so overflow has to be detected
    // while reading.
    const char* unsigned_bad[] = {"abc",
                                  "-1",
                                  "+5",
                                  " 5",
                                  "5 ",
                                  "0x10",
                                  "1.5",
                                  "1e3",
                                  "",
                                  "5a",
                                  "4294967296",
                                  "18446744073709551616",
                                  "99999999999999999999999999"};
    for (const char* s : unsigned_bad) {
        EXPECT_FALSE(ReadsAs<U32>(s, 77)) << s;
    }
    EXPECT_FALSE(ReadsAs<U64>("18446744073709551616", 77));
    EXPECT_FALSE(ReadsAs<U64>("-1", 77));
    // One above the largest S32, 2147483647, and below it one under the smallest, -2147483648.
    EXPECT_FALSE(ReadsAs<S32>("2147483648", 77));
    EXPECT_FALSE(ReadsAs<S32>("-2147483649", 77));
    EXPECT_FALSE(ReadsAs<S32>("--1", 77));
    EXPECT_FALSE(ReadsAs<S64>("9223372036854775808", 77));
    EXPECT_FALSE(ReadsAs<bool>("2", true));
    EXPECT_FALSE(ReadsAs<bool>("true", false));
    // A double needs its leading d, and the whole item must be used up: 1.5 lacks the letter,
    // d1.5x has a character too many, and s1 bears the letter of a text.
    for (const char* s : {"1.5", "d", "dx", "d1.5x", "d 1", "s1"}) {
        EXPECT_FALSE(ReadsAs<double>(s, 42.0)) << s;
    }
    // Numbers in forms that the archive does not write: they would pass for another field.
    for (const char* s : {"08", "00", "007", "0008"}) EXPECT_FALSE(ReadsAs<U32>(s, 77)) << s;
    for (const char* s : {"-0", "-07", "012"}) EXPECT_FALSE(ReadsAs<S32>(s, 77)) << s;
    for (const char* s : {"00", "01"}) EXPECT_FALSE(ReadsAs<bool>(s, false)) << s;
    // An ordinary parser would accept these as 1.5, 1.5, 1, 1, 1 and 0.5. They are refused because
    // the archive spells those values differently.
    for (const char* s : {"d1.50", "d01.5", "d1e0", "d+1", "d1.0", "d.5"}) {
        EXPECT_FALSE(ReadsAs<double>(s, 42.0)) << s;
    }
    for (const char* s : {"c0.02", "c00.2", "c0.00", "c01.1"}) {
        EXPECT_FALSE(ReadsAs<Channel>(s, Channel(9, 9))) << s;
    }
    // A percent sign needs two hex digits after it; for those cut short, the exact-size copy shows
    // up a decoder that looks too far ahead. %00 is refused, as a zero byte would end the C string
    // early. A raw blank, quote or backslash is refused too, since the writer does not emit them.
    for (const char* s :
         {"x", "S", "abc", "s%", "s%4", "s%G1", "s%4G", "s%00", "sa b", "s\"", "s\\", "sab%"}) {
        EXPECT_FALSE(ReadsAs<const char*>(s, "unchanged")) << s;
    }
    // c- is complete by itself, so c-1, c-1.2 and c-- are not channels. The two long numbers
    // overflow the 32-bit index and the 64-bit device.
    for (const char* s : {"c", "c-1", "c1", "c1.", "c.1", "c-1.2", "c1.2.3", "c1.4294967296",
                          "C1.2", "c+1.2", "c1. 2", "c18446744073709551616.0", "1.2", "c--"}) {
        EXPECT_FALSE(ReadsAs<Channel>(s, Channel(9, 9))) << s;
    }
}

TEST(SimpleArchive, WellFormedBorderCases) {
    EXPECT_TRUE(ReadsAs<U32>("4294967295", 0));
    EXPECT_TRUE(ReadsAs<S32>("-2147483648", 0));
    // The s alone is a present but empty text, unlike an empty item, which has no s.
    EXPECT_TRUE(ReadsAs<const char*>("s", "x"));
    // Text is read less strictly than numbers: A and ~ need no escape, yet %41 and %7e are
    // accepted, with hex digits in lower case as well.
    EXPECT_TRUE(ReadsAs<const char*>("s%41%7e", "x"));
    EXPECT_TRUE(ReadsAs<Channel>("c0.0", Channel()));
}

TEST(SimpleArchive, MalformedItemKeepsTheFollowingItemsInPlace) {
    SimpleArchive in;
    // A failed read still uses up its item. The first read fails on oops and the next gets 5; s%zz
    // fails as a text and the next read gets ok.
    in.SetString("oops,5,s%zz,sok");
    U32 value = 0;
    EXPECT_FALSE(in >> value);
    EXPECT_TRUE(in >> value);
    EXPECT_EQ(value, 5u);
    const char* text = nullptr;
    EXPECT_FALSE(in >> text);
    EXPECT_TRUE(in >> text);
    EXPECT_STREQ(text, "ok");
}

TEST(SimpleArchive, TextReadPointsAtTheArchivesCopy) {
    SimpleArchive out;
    out << "first";
    out << "second text that is longer than a small string";
    out << "third";
    std::string source = out.GetString();

    SimpleArchive in;
    in.SetString(source.c_str());
    const char* first = nullptr;
    const char* second = nullptr;
    const char* third = nullptr;
    ASSERT_TRUE(in >> first);
    ASSERT_TRUE(in >> second);
    // The earlier pointers must survive the later reads, so the archive may not move or reuse the
    // memory of a text it has handed out. The differing lengths cover both short and long strings.
    ASSERT_TRUE(in >> third);
    // The caller's string goes away; every text read stays valid while the archive lives.
    std::fill(source.begin(), source.end(), 'X');
    // The overwriting comes before the release, so a pointer into the caller's buffer would show X
    // characters even if the memory stayed allocated.
    source.clear();
    source.shrink_to_fit();
    EXPECT_STREQ(first, "first");
    EXPECT_STREQ(second, "second text that is longer than a small string");
    EXPECT_STREQ(third, "third");
}

// How a text was read: the first item that did not read fully, and the items left over.
struct ReadingCase {
    const char* name;
    const char* text;
    // Empty when each of the four reads succeeded.
    std::optional<host::ArchiveFault> fault;
    // Counts the items taken from the text, faulty ones included, but not reads that found
    // nothing.
    std::size_t items_read;
    std::size_t items_left;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadingCase. Without it a failure would print the bytes of the struct.
void PrintTo(const ReadingCase& c, std::ostream* os) {
    *os << c.name;
}

// Items are numbered from 1.
host::ArchiveFault Fault(std::size_t item, const char* text, const char* expected) {
    return {item, false, text, expected};
}

// The flag tells a missing item from an empty field, as both have an empty text.
host::ArchiveFault Missing(std::size_t item, const char* expected) {
    return {item, true, "", expected};
}

// These three wordings are compared with what the archive reports, so a change of wording there
// has to be made here too.
constexpr const char* kNumber = "a whole number in plain digits (no sign, no leading zero)";
constexpr const char* kLine = "a line (c- or c, a device, a dot and an index)";
constexpr const char* kText = "a text (s and its characters)";

// Each case is read as a text, a line and two unsigned numbers, as a plug-in reads its
// settings.
class SimpleArchiveReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(SimpleArchiveReading, TellsTheFirstFaultAndTheItemsLeft) {
    const ReadingCase& c = GetParam();
    SimpleArchive in;
    in.SetString(c.text);
    const char* text = nullptr;
    Channel line;
    // The answers of the four reads below are ignored on purpose: reading goes on after a fault,
    // and only the reading fetched afterwards is judged.
    U32 number = 0;
    in >> text;
    in >> line;
    in >> number;
    in >> number;
    const host::ArchiveReading reading = in.Reading();
    // This has to stop the test on a mismatch, because the checks below dereference first_fault
    // whenever the case expects one.
    ASSERT_EQ(reading.first_fault.has_value(), c.fault.has_value());
    if (c.fault) {
        EXPECT_EQ(reading.first_fault->item, c.fault->item);
        EXPECT_EQ(reading.first_fault->missing, c.fault->missing);
        EXPECT_EQ(reading.first_fault->text, c.fault->text);
        EXPECT_EQ(reading.first_fault->expected, c.fault->expected);
    }
    EXPECT_EQ(reading.items_read, c.items_read);
    EXPECT_EQ(reading.items_left, c.items_left);
}

// A comma at the end opens one more, empty item, hence one left over in AnEmptyLastField. 1e400
// already fails as a whole number by its letter, whatever its size. In OnlyTheFirstFaultCounts
// three items are bad, yet item 1 alone is reported and all four count as read.
INSTANTIATE_TEST_SUITE_P(
    Table, SimpleArchiveReading,
    ::testing::Values(
        ReadingCase{"Whole", "sA,c0.1,5,6", std::nullopt, 4, 0},
        ReadingCase{"OneTooMany", "sA,c0.1,5,6,7", std::nullopt, 4, 1},
        ReadingCase{"AnEmptyLastField", "sA,c0.1,5,6,", std::nullopt, 4, 1},
        ReadingCase{"StraySpace", "sA,c0.1,5 ,6", Fault(3, "5 ", kNumber), 4, 0},
        ReadingCase{"NotANumber", "sA,c0.1,nan,6", Fault(3, "nan", kNumber), 4, 0},
        ReadingCase{"TooLarge", "sA,c0.1,1e400,6", Fault(3, "1e400", kNumber), 4, 0},
        ReadingCase{"NegativeLineIndex", "sA,c0.-1,5,6", Fault(2, "c0.-1", kLine), 4, 0},
        ReadingCase{"OnlyTheFirstFaultCounts", "s A,c,x,6", Fault(1, "s A", kText), 4, 0},
        ReadingCase{"EmptyField", "sA,c0.1,,6", Fault(3, "", kNumber), 4, 0},
        ReadingCase{"LeadingZero", "sA,c0.1,5,08", Fault(4, "08", kNumber), 4, 0},
        ReadingCase{"TooFew", "sA,c0.1,5", Missing(4, kNumber), 3, 0},
        ReadingCase{"Empty", "", Missing(1, kText), 0, 0}),
    test_support::CaseName());

TEST(SimpleArchive, AReadingArchiveLeavesItsReadingWithTheDiagnosticsScope) {
    host::DiagnosticsScope scope(false);
    {
        // The inner block ends the archive's life before the scope is asked, here and in the
        // reading case below.
        SimpleArchive out;
        out << U32{5};
    }
    EXPECT_FALSE(scope.LastArchiveReading()) << "an archive that only wrote";
    {
        SimpleArchive in;
        // Only the 5 is read. The x would be no number, but nobody asks for it, so it counts as
        // left over and not as a fault.
        in.SetString("5,x");
        U32 number = 0;
        in >> number;
    }
    // The lines below dereference this reading, so the test stops if there is none.
    ASSERT_TRUE(scope.LastArchiveReading());
    EXPECT_FALSE(scope.LastArchiveReading()->first_fault);
    EXPECT_EQ(scope.LastArchiveReading()->items_read, 1u);
    EXPECT_EQ(scope.LastArchiveReading()->items_left, 1u);
}

}  // namespace
