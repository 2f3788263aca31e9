// Basic types that the host and its plug-ins share: integers, line levels, bit orders,
// display bases, marker kinds, channels and result frames.
#pragma once

#include <cstdint>

using U8 = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using U64 = std::uint64_t;
using S8 = std::int8_t;
using S16 = std::int16_t;
using S32 = std::int32_t;
using S64 = std::int64_t;

// The level of a line.
enum BitState : U32 { BIT_LOW = 0, BIT_HIGH = 1 };

inline BitState Invert(BitState b) {
    return b == BIT_LOW ? BIT_HIGH : BIT_LOW;
}

// Bit order of a word.
enum ShiftOrder : S32 { MSB_FIRST = 0, LSB_FIRST = 1 };

// Number base of the texts that the host shows.
enum DisplayBase : S32 { Binary = 0, Decimal = 1, Hexadecimal = 2, ASCII = 3, AsciiHex = 4 };

// Kind of a marker drawn on a line.
enum MarkerType : S32 {
    Dot = 0,
    ErrorDot = 1,
    Square = 2,
    ErrorSquare = 3,
    UpArrow = 4,
    DownArrow = 5,
    X = 6,
    ErrorX = 7,
    Start = 8,
    Stop = 9,
    One = 10,
    Zero = 11,
};

// "No such index": a frame in no packet, a packet that got no id.
inline constexpr U64 INVALID_RESULT_INDEX = ~U64{0};

inline constexpr U64 UNDEFINED_DEVICE_ID = ~U64{0};
inline constexpr U32 UNDEFINED_CHANNEL_INDEX = ~U32{0};

// One captured line: a device id and the line's index on that device. The undefined
// channel (all bits of both set) is a line that is not in use.
class Channel {
  public:
    Channel() = default;
    Channel(U64 device, U32 index) : mDeviceId(device), mChannelIndex(index) {}

    bool operator==(const Channel& other) const {
        return mDeviceId == other.mDeviceId && mChannelIndex == other.mChannelIndex;
    }
    bool operator!=(const Channel& other) const { return !(*this == other); }

    U64 mDeviceId = UNDEFINED_DEVICE_ID;
    U32 mChannelIndex = UNDEFINED_CHANNEL_INDEX;
};

// The undefined channel, built fresh.
inline Channel UndefinedChannel() {
    return Channel(UNDEFINED_DEVICE_ID, UNDEFINED_CHANNEL_INDEX);
}

// Device id that the host gives the lines of a capture file.
inline constexpr U64 CAPTURE_DEVICE_ID = 0;

// A result record: one decoded unit between two samples.
class Frame {
  public:
    Frame() = default;

    U64 start_sample = 0;
    U64 end_sample = 0;
    U64 data1 = 0;
    U64 data2 = 0;
    U8 type = 0;
    U8 flags = 0;
};
