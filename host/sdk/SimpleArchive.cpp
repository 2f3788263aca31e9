/*
 * Turns a sequence of typed values into one comma-separated text and reads such a text back in the
 * same order. Each << appends one item to mWritten, and each >> takes the next item of mReading
 * through ReadItem, which hands it to a parser for that type. The two texts are independent:
 * SetString starts a new reading and leaves what was written alone. A failed read leaves the
 * caller's variable unchanged and still uses up its item; only the first fault is kept. On
 * destruction, an archive that was given a text passes the outcome to the thread's current
 * diagnostics scope.
 */
#include "host/sdk/SimpleArchive.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/sdk/HostDiagnostics.h"

namespace {

// What each kind of read asks for, in the words of the host's messages.
constexpr const char* kUnsigned = "a whole number in plain digits (no sign, no leading zero)";
constexpr const char* kSigned =
    "a whole number in plain digits (a minus sign when negative, no leading zero)";
constexpr const char* kBool = "0 or 1";
constexpr const char* kDouble = "a number (d and its shortest digits)";
constexpr const char* kText = "a text (s and its characters)";
constexpr const char* kChannel = "a line (c- or c, a device, a dot and an index)";

// The comma and the percent sign must stay out of this set: one separates items, the other starts
// an escape.
bool IsPlain(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '~' || c == '-';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

template <typename T>
std::string ToText(T value) {
    // Enough for the longest value written here: 20 characters for a 64-bit integer, 24 for a
    // double in shortest form. So the error code can be ignored.
    char buffer[32];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, ptr);
}

// Parses the whole of `text` as a value of type T, in the one form that the archive
// writes it ("8", not "08", "+8" or "8.0"); false on anything else.
template <typename T>
bool ParseWritten(const std::string& text, T& value) {
    if (text.empty()) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    T parsed{};
    auto [ptr, ec] = std::from_chars(begin, end, parsed);
    // Writing the parsed value back catches what from_chars lets through: "08" parses to 8, which
    // is written "8" and so differs. A number too large for T fails by its error code and is never
    // cut down.
    if (ec != std::errc() || ptr != end || ToText(parsed) != text) return false;
    value = parsed;
    return true;
}

}  // namespace

SimpleArchive::SimpleArchive() = default;

SimpleArchive::~SimpleArchive() {
    // Set by SetString, even for a null or empty text; an archive used only for writing records
    // nothing.
    if (!mReadingGiven) return;
    host::DiagnosticsScope* scope = host::DiagnosticsScope::Current();
    if (scope == nullptr) return;
    // An exception that left a destructor would end the program.
    try {
        scope->RecordArchiveReading(Reading());
    } catch (const std::bad_alloc&) {
        // Only the record is lost; the host then has no verdict to judge by.
    }
}

void SimpleArchive::SetString(const char* archive_string) {
    mReading = archive_string ? archive_string : "";
    mReadingGiven = true;
    mPosition = 0;
    mItemsRead = 0;
    mFirstFault.reset();
}

const char* SimpleArchive::GetString() {
    // The pointer is into mWritten, so a later << may make it invalid.
    return mWritten.c_str();
}

void SimpleArchive::BeginItem() {
    // Every item has at least one character, a digit or a type letter, so an empty mWritten means
    // that no item came before.
    if (!mWritten.empty()) mWritten += ',';
}

bool SimpleArchive::NextItem(std::string& item) {
    // An empty text holds no item; otherwise items are the comma-separated pieces. A
    // malformed item is consumed too, so that the items after it keep their places.
    if (mReading.empty() || mPosition > mReading.size()) return false;
    const std::size_t comma = mReading.find(',', mPosition);
    const std::size_t end = comma == std::string::npos ? mReading.size() : comma;
    item.assign(mReading, mPosition, end - mPosition);
    // One past the comma, or one past the end after the last item. With "5," the first read leaves
    // the position at 2, equal to the size, so one empty item follows; the next read moves it to 3
    // and the text is used up.
    mPosition = end + 1;
    ++mItemsRead;
    return true;
}

bool SimpleArchive::operator<<(U64 data) {
    BeginItem();
    mWritten += ToText(data);
    return true;
}
bool SimpleArchive::operator<<(U32 data) {
    return *this << static_cast<U64>(data);
}
bool SimpleArchive::operator<<(S64 data) {
    BeginItem();
    mWritten += ToText(data);
    return true;
}
bool SimpleArchive::operator<<(S32 data) {
    return *this << static_cast<S64>(data);
}
bool SimpleArchive::operator<<(bool data) {
    return *this << static_cast<U64>(data ? 1 : 0);
}

bool SimpleArchive::operator<<(double data) {
    BeginItem();
    mWritten += 'd';
    mWritten += ToText(data);
    return true;
}

bool SimpleArchive::operator<<(const char* data) {
    BeginItem();
    mWritten += 's';
    for (const char* p = data ? data : ""; *p != '\0'; ++p) {
        // Unsigned, so that a byte from 0x80 up gives two hexadecimal digits and not a
        // sign-extended number.
        const auto c = static_cast<unsigned char>(*p);
        if (IsPlain(c)) {
            mWritten += static_cast<char>(c);
        } else {
            // A percent sign, two digits and the terminator: "a,b" becomes "sa%2Cb". A null
            // pointer is written like an empty text, as "s" alone.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            mWritten += escaped;
        }
    }
    return true;
}

bool SimpleArchive::operator<<(Channel& data) {
    BeginItem();
    if (data == UndefinedChannel()) {
        mWritten += "c-";
    } else {
        mWritten += 'c';
        mWritten += ToText(data.mDeviceId);
        mWritten += '.';
        mWritten += ToText(data.mChannelIndex);
    }
    return true;
}

template <typename Parse>
bool SimpleArchive::ReadItem(const char* expected, Parse parse) {
    std::string item;
    const bool present = NextItem(item);
    if (present && parse(item)) return true;
    if (!mFirstFault) {
        host::ArchiveFault fault;
        // Items count from 1. NextItem has already counted one that is present; a missing one gets
        // the next number, so after three items it is item 4.
        fault.item = present ? mItemsRead : mItemsRead + 1;
        fault.missing = !present;
        if (present) fault.text = item;
        fault.expected = expected;
        mFirstFault = std::move(fault);
    }
    return false;
}

bool SimpleArchive::operator>>(U64& data) {
    return ReadItem(kUnsigned, [&](const std::string& item) { return ParseWritten(item, data); });
}
bool SimpleArchive::operator>>(U32& data) {
    return ReadItem(kUnsigned, [&](const std::string& item) { return ParseWritten(item, data); });
}
bool SimpleArchive::operator>>(S64& data) {
    return ReadItem(kSigned, [&](const std::string& item) { return ParseWritten(item, data); });
}
bool SimpleArchive::operator>>(S32& data) {
    return ReadItem(kSigned, [&](const std::string& item) { return ParseWritten(item, data); });
}

bool SimpleArchive::operator>>(bool& data) {
    return ReadItem(kBool, [&](const std::string& item) {
        U64 value = 0;
        // Parsed as a number first, so "2" and "01" are both refused.
        if (!ParseWritten(item, value) || value > 1) return false;
        data = value == 1;
        return true;
    });
}

bool SimpleArchive::operator>>(double& data) {
    return ReadItem(kDouble, [&](const std::string& item) {
        if (item.size() < 2 || item[0] != 'd') return false;
        return ParseWritten(item.substr(1), data);
    });
}

bool SimpleArchive::operator>>(char const*& data) {
    return ReadItem(kText, [&](const std::string& item) {
        if (item.empty() || item[0] != 's') return false;
        std::string text;
        for (std::size_t i = 1; i < item.size(); ++i) {
            const char c = item[i];
            if (c == '%') {
                // Both digits must lie inside the item: "s%4" has size 3 and fails at i = 1, while
                // "s%41" has size 4 and gives 4 * 16 + 1 = 65, an "A".
                if (i + 2 >= item.size()) return false;
                const int high = HexValue(item[i + 1]);
                const int low = HexValue(item[i + 2]);
                if (high < 0 || low < 0) return false;
                const char decoded = static_cast<char>(high * 16 + low);
                // The caller gets a C string, which a zero byte would cut short.
                if (decoded == '\0') return false;
                text += decoded;
                i += 2;
            } else if (IsPlain(static_cast<unsigned char>(c))) {
                text += c;
            } else {
                return false;
            }
        }
        // Kept in the archive, since the caller receives only a pointer to the characters.
        mTexts.push_back(std::move(text));
        data = mTexts.back().c_str();
        return true;
    });
}

bool SimpleArchive::operator>>(Channel& data) {
    return ReadItem(kChannel, [&](const std::string& item) {
        if (item == "c-") {
            data = UndefinedChannel();
            return true;
        }
        // The shortest defined channel is "c0.0", four characters.
        if (item.size() < 4 || item[0] != 'c') return false;
        const std::size_t dot = item.find('.');
        if (dot == std::string::npos) return false;
        U64 device = 0;
        U32 index = 0;
        // For "c12.3" the dot is at 3, giving "12" and "3". A second dot would fall into the index
        // and fail there. Both parts go to locals first, so a bad index does not leave half a
        // channel in data.
        if (!ParseWritten(item.substr(1, dot - 1), device) ||
            !ParseWritten(item.substr(dot + 1), index)) {
            return false;
        }
        data = Channel(device, index);
        return true;
    });
}

std::size_t SimpleArchive::ItemsLeft() const {
    if (mReading.empty() || mPosition > mReading.size()) return 0;
    // One more than the commas ahead: with "5,,7" after one read, ",7" remains and counts as 2
    // items, the empty one included.
    return 1 + static_cast<std::size_t>(std::count(
                   mReading.begin() + static_cast<std::ptrdiff_t>(mPosition), mReading.end(), ','));
}

host::ArchiveReading SimpleArchive::Reading() const {
    host::ArchiveReading reading;
    reading.first_fault = mFirstFault;
    reading.items_read = mItemsRead;
    reading.items_left = ItemsLeft();
    return reading;
}
