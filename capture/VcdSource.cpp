// The value changes of a VCD file, after its header:
//   #0 $dumpvars 1! 0" $end   -> levels at sample 0
//   #125 0!                   -> a transition of line ! at sample 125 (or at the sample
//                                that time 125 falls in, when resampling)
// Changes that fall in one sample are merged; a line that ends the sample where it began
// has no transition there.
//
// sigrok-cli writes the values of analog channels as text lines among the VCD lines
// ("A0: -10.0000 V DC") when it is not told to keep to the logic channels: such lines are
// passed over, and one warning names their channels.
#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "capture/CaptureSource.h"
#include "capture/SampleFormat.h"
#include "capture/VcdHeader.h"
#include "capture/VcdTokenizer.h"
#include "host/types/WideInt.h"

namespace capture {

namespace {

// Indexed by Timescale::exponent, so it has to reach 10^15 for femtoseconds.
constexpr U64 kPowersOfTen[] = {1,
                                10,
                                100,
                                1'000,
                                10'000,
                                100'000,
                                1'000'000,
                                10'000'000,
                                100'000'000,
                                1'000'000'000,
                                10'000'000'000,
                                100'000'000'000,
                                1'000'000'000'000,
                                10'000'000'000'000,
                                100'000'000'000'000,
                                1'000'000'000'000'000};

std::string At(U64 line) {
    return " at line " + std::to_string(line);
}

// The states of a scalar value change; all but 0/l and 1/h are unknown and read as low.
bool IsScalarValue(char c) {
    constexpr std::string_view kStates = "01xXzZuUwWlLhH-";
    return kStates.find(c) != std::string_view::npos;
}

// The first word of an analog value's text line: the channel's name and a colon.
bool IsAnalogLabel(std::string_view word) {
    return word.size() >= 2 && word.back() == ':';
}

// Maps a time to its sample: either one to one, or resampled to a rate.
struct SampleClock {
    U32 rate = 0;
    bool resample = false;
    U128 numerator = 1;  // sample = time * numerator / denominator
    U64 denominator = 1;

    // There are three cases. A rate without a timescale takes each time unit as one sample. A rate
    // with a timescale resamples. A timescale alone must itself give a whole rate that fits in
    // U32: 1 ns gives 1000000000 Hz, while 100 ps would give 10000000000 Hz and is refused.
    static SampleClock Make(const std::optional<Timescale>& timescale,
                            const std::optional<U32>& rate) {
        SampleClock clock;
        if (rate) {
            CheckSampleRate(*rate);
            clock.rate = *rate;
            if (timescale) {
                clock.resample = true;
                // With 1 ns and 16000000 Hz, time 125 becomes 125 * 16000000 / 1000000000 = sample
                // 2.
                clock.numerator = U128{timescale->multiplier} * *rate;
                clock.denominator = kPowersOfTen[timescale->exponent];
            }
            return clock;
        }
        if (!timescale)
            ThrowMalformed("the VCD file has no $timescale; give the sample rate with --rate");
        const U64 per_second = kPowersOfTen[timescale->exponent];
        const std::string unit = TimescaleText(*timescale);
        // For 10 s the remainder is 1 % 10 = 1, so it is refused; 1 s passes as 1 Hz.
        if (per_second % timescale->multiplier != 0) {
            ThrowMalformed("timescale " + unit +
                           " is slower than 1 sample per second; give a sample rate with --rate");
        }
        const U64 hz = per_second / timescale->multiplier;
        if (hz > std::numeric_limits<U32>::max()) {
            ThrowMalformed("timescale " + unit + " means " + std::to_string(hz) +
                           " samples per second, above 4294967295 Hz; give a sample rate with "
                           "--rate to resample");
        }
        clock.rate = static_cast<U32>(hz);
        return clock;
    }

    // The sample of a time; throws when it leaves no room for the sample count.
    U64 SampleOf(U64 time, U64 line) const {
        U128 sample = time;
        // The division rounds down, to the sample that the time falls in. The product needs 128
        // bits: a 64-bit time is multiplied by up to 100 times a 32-bit rate.
        if (resample) sample = sample * numerator / denominator;
        // The largest U64 is refused too, because ReadSamples finishes with mSample + 1, which
        // would wrap to 0.
        if (sample >= std::numeric_limits<U64>::max()) {
            ThrowMalformed("timestamp #" + std::to_string(time) + At(line) + " is too large");
        }
        return static_cast<U64>(sample);
    }
};

// The lines that a selection keeps something of are tracked, each in a slot of its own;
// a value change of any other line is looked up and passed over.
class VcdSource : public CaptureSource {
  public:
    VcdSource(std::unique_ptr<InputFile> file, const ReadOptions& options,
              const WarningCallback& warnings)
        : mTokens(std::move(file)), mWarnings(warnings) {
        if (options.unitsize && mWarnings) mWarnings("the unitsize option is ignored for VCD");
        mHeader = ReadVcdHeader(mTokens, mWarnings);
        // A rate given by the user wins; else the rate that a comment names.
        std::optional<U32> rate = options.rate;
        if (!rate && mHeader.named_rate) rate = mHeader.named_rate->rate;
        mClock = SampleClock::Make(mHeader.timescale, rate);
    }

    U32 SampleRate() const override { return mClock.rate; }
    std::shared_ptr<const host::LineNames> Names() const override { return mHeader.names; }

    void Select(const host::LineSelection& selection) override {
        Track(selection);
        Run(nullptr, nullptr);  // up to the first sample after 0
        WarnAnalog();
        Flush(nullptr);
        for (U32 slot = 0; slot < mSlotLines.size(); ++slot) {
            if (!mAssigned[slot]) WarnUnknown(slot);
        }
    }

    BitState InitialLevel(U32 line) const override {
        const U32 slot = SlotOfLine(line);
        return slot == kNoSlot ? BIT_LOW : static_cast<BitState>(mCommitted[slot]);
    }

    void ReadSamples(host::Capture& capture, const ReadControl& control) override {
        mTokens.SetBeforeRead([this, &capture] { capture.PublishSamples(mSample); });
        const bool finished = Run(&capture, &control);
        mTokens.SetBeforeRead({});
        WarnAnalog();
        if (!finished) return;
        // A bare final timestamp from a writer that puts it at the capture's end is the
        // sample after the last one.
        const bool final_time_is_end = mHeader.named_rate &&
                                       mHeader.named_rate->final_time_is_end &&
                                       mDirtySlots.empty() && mSample > 0;
        Flush(&capture);
        capture.Finish(!mAnyTime ? 1 : final_time_is_end ? mSample : mSample + 1);
    }

  private:
    static constexpr U32 kNoSlot = VcdCodeIndex::kNone;

    // Gives a slot to every line that the selection keeps something of, chained from its
    // code's first slot.
    void Track(const host::LineSelection& selection);
    U32 SlotOfLine(U32 line) const;
    // Reads changes until the end (true), until the control asks to stop (false), or,
    // without a capture, until the first time after sample 0 (levels at sample 0 are then
    // known). Reading asked to end ends as at the end of the file, where it stands.
    bool Run(host::Capture* capture, const ReadControl* control);
    U64 SampleOfTime(std::string_view word);
    void SkipToEnd(std::string_view keyword);
    // The number of a declared code; an error for one that is not.
    U32 DeclaredCode(std::string_view code) const;
    void Change(std::string_view code, char value);
    void Flush(host::Capture* capture);
    void WarnUnknown(U32 slot);
    // Passes over the text line of an analog value that begins with `label`.
    void SkipAnalogLine(std::string_view label);
    // Warns once of the analog channels met so far.
    void WarnAnalog();

    VcdTokenizer mTokens;
    WarningCallback mWarnings;
    VcdHeader mHeader;
    SampleClock mClock;
    // Per code: its first tracked slot, or kNoSlot. Per slot: its line, the next slot of the
    // same code, and the line's state.
    std::vector<U32> mCodeSlots;
    std::vector<U32> mSlotLines;
    std::vector<U32> mNextSlots;
    std::vector<U8> mLevel;      // at the current sample so far
    std::vector<U8> mCommitted;  // before the current sample
    std::vector<U8> mDirty;
    std::vector<U8> mWarned;
    std::vector<U8> mAssigned;
    std::vector<U32> mDirtySlots;
    std::vector<std::string> mAnalogNames;  // in the order first met
    bool mAnalogWarned = false;
    U64 mSample = 0;
    U64 mLastTime = 0;
    bool mAnyTime = false;
};

void VcdSource::Track(const host::LineSelection& selection) {
    const U32 lines = static_cast<U32>(mHeader.line_codes.size());
    mCodeSlots.assign(mHeader.codes.Count(), kNoSlot);
    const auto track = [this](U32 line) {
        const U32 slot = static_cast<U32>(mSlotLines.size());
        U32& first = mCodeSlots[mHeader.line_codes[line]];
        mSlotLines.push_back(line);
        mNextSlots.push_back(first);
        first = slot;
    };
    if (selection.rest == host::LineKeeping::Nothing) {
        for (U32 line : selection.transitions) {
            if (line < lines && SlotOfLine(line) == kNoSlot) track(line);
        }
    } else {
        for (U32 line = 0; line < lines; ++line) track(line);
    }
    const size_t slots = mSlotLines.size();
    mLevel.assign(slots, BIT_LOW);
    mCommitted.assign(slots, BIT_LOW);
    mDirty.assign(slots, 0);
    mWarned.assign(slots, 0);
    mAssigned.assign(slots, 0);
    // Only the tracked lines' codes are looked at from here on.
    mHeader.line_codes = std::vector<U32>();
}

U32 VcdSource::SlotOfLine(U32 line) const {
    // The slots are one per line in order, or few (the lines a selection names).
    if (line < mSlotLines.size() && mSlotLines[line] == line) return line;
    for (U32 slot = 0; slot < mSlotLines.size(); ++slot) {
        if (mSlotLines[slot] == line) return slot;
    }
    return kNoSlot;
}

void VcdSource::WarnUnknown(U32 slot) {
    if (mWarned[slot]) return;
    mWarned[slot] = 1;
    if (mWarnings) {
        mWarnings("wire " + mHeader.names->Name(mSlotLines[slot]) +
                  " is x, z or unknown at some samples; read as low");
    }
}

void VcdSource::SkipAnalogLine(std::string_view label) {
    std::string name(label.substr(0, label.size() - 1));
    if (!mAnalogWarned &&
        std::find(mAnalogNames.begin(), mAnalogNames.end(), name) == mAnalogNames.end()) {
        mAnalogNames.push_back(std::move(name));
    }
    mTokens.SkipRestOfLine();
}

void VcdSource::WarnAnalog() {
    if (mAnalogWarned || mAnalogNames.empty()) return;
    mAnalogWarned = true;
    std::vector<std::string> analog = std::move(mAnalogNames);
    mAnalogNames.clear();
    // A0, A1, ..., A10: shorter names first.
    std::sort(analog.begin(), analog.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    if (!mWarnings) return;
    const auto joined = [](const std::vector<std::string>& names, const char* separator) {
        std::string text;
        for (const std::string& name : names) text += (text.empty() ? "" : separator) + name;
        return text;
    };
    std::vector<std::string> logic;
    for (U32 line = 0; line < mHeader.names->Count(); ++line) {
        logic.push_back(mHeader.names->Name(line));
    }
    mWarnings("passed over the text lines of analog channel" +
              std::string(analog.size() > 1 ? "s " : " ") + joined(analog, ", ") +
              ", which are not VCD; the logic channels are read. sigrok-cli leaves them out "
              "when told the logic channels with -C " +
              joined(logic, ","));
}

U32 VcdSource::DeclaredCode(std::string_view code) const {
    const U32 number = mHeader.codes.Find(code);
    if (number == VcdCodeIndex::kNone) {
        ThrowMalformed("value change" + At(mTokens.Line()) + " for undeclared identifier \"" +
                       std::string(code) + "\"");
    }
    return number;
}

void VcdSource::Change(std::string_view code, char value) {
    if (code.empty())
        ThrowMalformed("a value change" + At(mTokens.Line()) + " has no identifier code");
    const U32 first = mCodeSlots[DeclaredCode(code)];
    if (first == kNoSlot) return;  // a line that nothing keeps
    U8 level = BIT_LOW;
    bool known = true;
    switch (value) {
        case '1':
        case 'h':
        case 'H':
            level = BIT_HIGH;
            break;
        case '0':
        case 'l':
        case 'L':
            break;
        default:
            known = false;
    }
    for (U32 slot = first; slot != kNoSlot; slot = mNextSlots[slot]) {
        if (!known) WarnUnknown(slot);
        mAssigned[slot] = 1;
        mLevel[slot] = level;
        if (!mDirty[slot]) {
            mDirty[slot] = 1;
            mDirtySlots.push_back(slot);
        }
    }
}

void VcdSource::Flush(host::Capture* capture) {
    for (U32 slot : mDirtySlots) {
        if (capture != nullptr && mLevel[slot] != mCommitted[slot])
            capture->AddTransition(mSlotLines[slot], mSample);
        mCommitted[slot] = mLevel[slot];
        mDirty[slot] = 0;
    }
    mDirtySlots.clear();
}

U64 VcdSource::SampleOfTime(std::string_view word) {
    // Taken once for the messages below; the digits are still a view into the tokenizer's buffer,
    // so no word may be read in this method.
    const U64 line = mTokens.Line();
    const std::string_view digits = word.substr(1);
    if (digits.empty()) ThrowMalformed("timestamp \"#\"" + At(line) + " has no number");
    U64 time = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            ThrowMalformed("bad timestamp \"" + std::string(word) + "\"" + At(line));
        }
        const U64 digit = static_cast<U64>(c - '0');
        // Tests before multiplying, as U64 would wrap silently. After 1844674407370955161 a digit
        // 5 still fits, giving the largest U64, but a 6 does not.
        if (time > (std::numeric_limits<U64>::max() - digit) / 10) {
            ThrowMalformed("timestamp " + std::string(word) + At(line) + " is too large");
        }
        time = time * 10 + digit;
    }
    // An equal time passes, and its changes join those of the same sample.
    if (mAnyTime && time < mLastTime) {
        ThrowMalformed("timestamp #" + std::to_string(time) + At(line) + " is before #" +
                       std::to_string(mLastTime));
    }
    mAnyTime = true;
    mLastTime = time;
    return mClock.SampleOf(time, line);
}

bool VcdSource::Run(host::Capture* capture, const ReadControl* control) {
    for (;;) {
        if (control != nullptr && mTokens.TakeChunkRead() && control->Stopped()) return false;
        const std::string_view word = mTokens.Next();
        if (word.empty()) return true;
        const char first = word.front();
        if (first == '#') {
            // The analog lines of one acquired packet stand together: the next timestamp
            // after them has met all of their channels.
            if (!mAnalogNames.empty()) WarnAnalog();
            const U64 sample = SampleOfTime(word);
            if (sample > mSample) {
                Flush(capture);
                mSample = sample;
                if (capture == nullptr) return true;
            }
        } else if (first == 'b' || first == 'B' || first == 'r' || first == 'R') {
            // A vector or real value, then its code; a binary value of a scalar sets it.
            const char last = first == 'b' || first == 'B' ? word.back() : 'x';
            const bool is_real = first == 'r' || first == 'R';
            const U64 line = mTokens.Line();
            const std::string_view code = mTokens.Next();
            if (code.empty() && mTokens.Ended()) return true;
            if (code.empty()) ThrowMalformed("the value" + At(line) + " has no identifier code");
            // Declared codes of vectors and reals drive no line.
            if (is_real && mHeader.codes.Find(code) != VcdCodeIndex::kNone) continue;
            Change(code, last);
        } else if (first == '$') {
            if (word == "$dumpvars" || word == "$dumpall" || word == "$dumpon" ||
                word == "$dumpoff" || word == "$end") {
                continue;
            }
            SkipToEnd(word);
        } else if (IsScalarValue(first) && (!IsAnalogLabel(word) ||
                                            mHeader.codes.Find(word.substr(1)) !=
                                                VcdCodeIndex::kNone)) {
            Change(word.substr(1), first);
        } else if (IsAnalogLabel(word)) {
            SkipAnalogLine(word);
        } else {
            ThrowMalformed("unexpected \"" + std::string(word) + "\"" + At(mTokens.Line()));
        }
    }
}

void VcdSource::SkipToEnd(std::string_view keyword) {
    // Copied because the keyword is a view into the tokenizer's buffer, which the first Next()
    // below may overwrite.
    const std::string name(keyword);
    const U64 line = mTokens.Line();
    for (;;) {
        const std::string_view word = mTokens.Next();
        if (word.empty() && mTokens.Ended()) return;
        if (word.empty()) ThrowMalformed(name + At(line) + " has no $end");
        if (word == "$end") return;
    }
}

}  // namespace

// The constructor already reads the header and sample 0, so a malformed header throws here, and a
// pipe may block here.
std::unique_ptr<CaptureSource> OpenVcd(std::unique_ptr<InputFile> file, const ReadOptions& options,
                                       const WarningCallback& warnings) {
    return std::make_unique<VcdSource>(std::move(file), options, warnings);
}

}  // namespace capture
