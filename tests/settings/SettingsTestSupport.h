// Snapshots of what a settings record holds and what it has registered with the host, so
// that tests can compare a record before and after an operation.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/sdk/AnalyzerSettings.h"
#include "host/types/AnalyzerTypes.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

// GoogleTest finds this overload through the argument's type and uses it in failure messages. The
// undefined channel is printed as a word, since its two all-ones numbers would be hard to
// recognise.
inline void PrintTo(const Channel& channel, std::ostream* os) {
    if (channel == UndefinedChannel()) {
        *os << "Channel(undefined)";
    } else {
        *os << "Channel(" << channel.mDeviceId << ", " << channel.mChannelIndex << ")";
    }
}

namespace settings_test {

// The nine fields, the enumerations as their underlying integers.
struct Fields {
    // The order of the members matters: tests fill this struct by position, in the order in which
    // the settings string holds the items.
    Channel mosi;
    Channel miso;
    Channel clock;
    Channel enable;
    // Plain integers can also hold values that no enumerator has, which the tests on out-of-range
    // input need.
    S32 shift_order = 0;
    U32 bits_per_transfer = 0;
    U32 clock_inactive_level = 0;
    S32 data_valid_edge = 0;
    U32 enable_active_level = 0;

    // Compares all nine members, so a single EXPECT_EQ covers the whole record.
    bool operator==(const Fields&) const = default;
};

inline void PrintTo(const Fields& f, std::ostream* os) {
    *os << "{mosi ";
    ::PrintTo(f.mosi, os);
    *os << ", miso ";
    ::PrintTo(f.miso, os);
    *os << ", clock ";
    ::PrintTo(f.clock, os);
    *os << ", enable ";
    ::PrintTo(f.enable, os);
    *os << ", shift_order " << f.shift_order << ", bits " << f.bits_per_transfer << ", cpol "
        << f.clock_inactive_level << ", cpha " << f.data_valid_edge << ", enable level "
        << f.enable_active_level << "}";
}

// The initialisers follow the member order of Fields. The casts keep the bits, so a level of
// 0xFFFFFFFF is not mistaken for a valid one.
inline Fields FieldsOf(const QuobeSPIAnalyzerSettings& s) {
    return {s.mosi_channel,
            s.miso_channel,
            s.clock_channel,
            s.enable_channel,
            static_cast<S32>(s.shift_order),
            s.bits_per_transfer,
            static_cast<U32>(s.clock_inactive_level),
            static_cast<S32>(s.data_valid_edge),
            static_cast<U32>(s.enable_active_level)};
}

// Changes only the fields: controls and registered lines stay as they were until the record is
// told to update them. Nothing is checked, so values outside the enumerations go in as well.
inline void SetFields(QuobeSPIAnalyzerSettings& s, const Fields& f) {
    s.mosi_channel = f.mosi;
    s.miso_channel = f.miso;
    s.clock_channel = f.clock;
    s.enable_channel = f.enable;
    s.shift_order = static_cast<ShiftOrder>(f.shift_order);
    s.bits_per_transfer = f.bits_per_transfer;
    s.clock_inactive_level = static_cast<BitState>(f.clock_inactive_level);
    s.data_valid_edge = static_cast<DataValidEdge>(f.data_valid_edge);
    s.enable_active_level = static_cast<BitState>(f.enable_active_level);
}

// One line registration as the host holds it.
struct Line {
    // An address and not a channel value: two lines whose channels are both undefined are still
    // different registrations.
    const Channel* channel;
    std::string label;
    bool is_used;

    bool operator==(const Line&) const = default;
};

inline void PrintTo(const Line& l, std::ostream* os) {
    *os << "{" << l.label << " at " << static_cast<const void*>(l.channel) << ", "
        << (l.is_used ? "in use" : "not in use") << "}";
}

// Copies the labels and flags, so the snapshot keeps its state when the record registers its lines
// again. The channel pointers still lead into the record.
inline std::vector<Line> LinesOf(const AnalyzerSettings& s) {
    std::vector<Line> lines;
    for (const auto& c : s.GetChannels()) lines.push_back({c.channel, c.label, c.is_used});
    return lines;
}

// The registration that a record with these in-use flags must have made: its own members,
// in the order MOSI, MISO, CLOCK, ENABLE.
inline std::vector<Line> ExpectedLines(const QuobeSPIAnalyzerSettings& s, bool mosi, bool miso,
                                       bool clock, bool enable) {
    // The addresses belong to this very record, so the result can match only lines registered by
    // it, not those of an equal record.
    return {{&s.mosi_channel, "MOSI", mosi},
            {&s.miso_channel, "MISO", miso},
            {&s.clock_channel, "CLOCK", clock},
            {&s.enable_channel, "ENABLE", enable}};
}

// Sets the dialog controls as a user would.
inline void Choose(QuobeSPIAnalyzerSettings& s, const Fields& f) {
    // Sets the controls alone; the fields follow when ApplyInterfaceValues accepts the choice.
    s.mosi_channel_interface->SetChannel(f.mosi);
    s.miso_channel_interface->SetChannel(f.miso);
    s.clock_channel_interface->SetChannel(f.clock);
    s.enable_channel_interface->SetChannel(f.enable);
    s.shift_order_interface->SetNumber(f.shift_order);
    s.bits_per_transfer_interface->SetNumber(f.bits_per_transfer);
    s.clock_inactive_level_interface->SetNumber(f.clock_inactive_level);
    s.data_valid_edge_interface->SetNumber(f.data_valid_edge);
    s.enable_active_level_interface->SetNumber(f.enable_active_level);
}

// What the controls show, read back in the same form.
inline Fields Shown(const QuobeSPIAnalyzerSettings& s) {
    // Brings signed and unsigned displays to the same 32 bits: -1.0 and 4294967295.0 both give
    // 0xFFFFFFFF. The step through S64 is needed because converting a negative double directly to
    // an unsigned type is undefined in C++.
    const auto low32 = [](double v) { return static_cast<U32>(static_cast<S64>(v)); };
    return {s.mosi_channel_interface->GetChannel(),
            s.miso_channel_interface->GetChannel(),
            s.clock_channel_interface->GetChannel(),
            s.enable_channel_interface->GetChannel(),
            static_cast<S32>(low32(s.shift_order_interface->GetNumber())),
            low32(s.bits_per_transfer_interface->GetNumber()),
            low32(s.clock_inactive_level_interface->GetNumber()),
            static_cast<S32>(low32(s.data_valid_edge_interface->GetNumber())),
            low32(s.enable_active_level_interface->GetNumber())};
}

inline Channel CaptureLine(U32 index) {
    return Channel(CAPTURE_DEVICE_ID, index);
}

// Nothing connected, and 8 as the only number that is not zero. As an inline constant it is one
// object shared by all test files that include this header.
inline const Fields kDefaults = {
    UndefinedChannel(), UndefinedChannel(), UndefinedChannel(), UndefinedChannel(), 0, 8, 0, 0, 0};

}  // namespace settings_test
