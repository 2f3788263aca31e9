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

    static SampleClock Make(const std::optional<Timescale>& timescale,
                            const std::optional<U32>& rate) {
        SampleClock clock;
        if (rate) {
            CheckSampleRate(*rate);
            clock.rate = *rate;
            if (timescale) {
                clock.resample = true;
                clock.numerator = U128{timescale->multiplier} * *rate;
                clock.denominator = kPowersOfTen[timescale->exponent];
            }
            return clock;
        }
        if (!timescale)
            ThrowMalformed("the VCD file has no $timescale; give the sample rate with --rate");
        const U64 per_second = kPowersOfTen[timescale->exponent];
        const std::string unit = TimescaleText(*timescale);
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
        if (resample) sample = sample * numerator / denominator;
        if (sample >= std::numeric_limits<U64>::max()) {
            ThrowMalformed("timestamp #" + std::to_string(time) + At(line) + " is too large");
        }
        return static_cast<U64>(sample);
    }
};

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
        for (const auto& [code, index] : mHeader.code_index) {
            if (code.size() == 1) {
                mSingleCode[static_cast<unsigned char>(code[0])] = static_cast<int>(index);
            }
        }
        const size_t lines = mHeader.line_names.size();
        mLevel.assign(lines, BIT_LOW);
        mCommitted.assign(lines, BIT_LOW);
        mDirty.assign(lines, 0);
        mWarned.assign(lines, 0);
        mAssigned.assign(lines, 0);
        Run(nullptr, nullptr);  // up to the first sample after 0
        WarnAnalog();
        Flush(nullptr);
        for (U32 l = 0; l < lines; ++l) {
            if (!mAssigned[l]) WarnUnknown(l);
        }
    }

    U32 SampleRate() const override { return mClock.rate; }

    std::vector<host::LineInfo> Lines() const override {
        std::vector<host::LineInfo> lines;
        for (size_t l = 0; l < mHeader.line_names.size(); ++l) {
            lines.push_back({mHeader.line_names[l], mCommitted[l]});
        }
        return lines;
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
                                       mDirtyLines.empty() && mSample > 0;
        Flush(&capture);
        capture.Finish(!mAnyTime ? 1 : final_time_is_end ? mSample : mSample + 1);
    }

  private:
    // Reads changes until the end (true), until the control asks to stop (false), or,
    // without a capture, until the first time after sample 0 (levels at sample 0 are then
    // known). Reading asked to end ends as at the end of the file, where it stands.
    bool Run(host::Capture* capture, const ReadControl* control);
    U64 SampleOfTime(std::string_view word);
    void SkipToEnd(std::string_view keyword);
    void Change(std::string_view code, char value);
    const VcdHeader::Code* FindCode(std::string_view code) const;
    void Flush(host::Capture* capture);
    void WarnUnknown(U32 line);
    // Passes over the text line of an analog value that begins with `label`.
    void SkipAnalogLine(std::string_view label);
    // Warns once of the analog channels met so far.
    void WarnAnalog();

    VcdTokenizer mTokens;
    WarningCallback mWarnings;
    VcdHeader mHeader;
    SampleClock mClock;
    std::array<int, 256> mSingleCode = [] {
        std::array<int, 256> a{};
        a.fill(-1);
        return a;
    }();
    std::vector<BitState> mLevel;      // at the current sample so far
    std::vector<BitState> mCommitted;  // before the current sample
    std::vector<U8> mDirty;
    std::vector<U32> mDirtyLines;
    std::vector<U8> mWarned;
    std::vector<U8> mAssigned;
    std::vector<std::string> mAnalogNames;  // in the order first met
    bool mAnalogWarned = false;
    U64 mSample = 0;
    U64 mLastTime = 0;
    bool mAnyTime = false;
};

void VcdSource::WarnUnknown(U32 line) {
    if (mWarned[line]) return;
    mWarned[line] = 1;
    if (mWarnings) {
        mWarnings("wire " + mHeader.line_names[line] +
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
    mWarnings("passed over the text lines of analog channel" +
              std::string(analog.size() > 1 ? "s " : " ") + joined(analog, ", ") +
              ", which are not VCD; the logic channels are read. sigrok-cli leaves them out "
              "when told the logic channels with -C " +
              joined(mHeader.line_names, ","));
}

const VcdHeader::Code* VcdSource::FindCode(std::string_view code) const {
    if (code.size() == 1) {
        const int index = mSingleCode[static_cast<unsigned char>(code[0])];
        return index < 0 ? nullptr : &mHeader.codes[index];
    }
    const auto it = mHeader.code_index.find(std::string(code));
    return it == mHeader.code_index.end() ? nullptr : &mHeader.codes[it->second];
}

void VcdSource::Change(std::string_view code, char value) {
    if (code.empty())
        ThrowMalformed("a value change" + At(mTokens.Line()) + " has no identifier code");
    const VcdHeader::Code* target = FindCode(code);
    if (target == nullptr) {
        ThrowMalformed("value change" + At(mTokens.Line()) + " for undeclared identifier \"" +
                       std::string(code) + "\"");
    }
    BitState level = BIT_LOW;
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
    for (U32 line : target->lines) {
        if (!known) WarnUnknown(line);
        mAssigned[line] = 1;
        mLevel[line] = level;
        if (!mDirty[line]) {
            mDirty[line] = 1;
            mDirtyLines.push_back(line);
        }
    }
}

void VcdSource::Flush(host::Capture* capture) {
    for (U32 line : mDirtyLines) {
        if (capture != nullptr && mLevel[line] != mCommitted[line])
            capture->AddTransition(line, mSample);
        mCommitted[line] = mLevel[line];
        mDirty[line] = 0;
    }
    mDirtyLines.clear();
}

U64 VcdSource::SampleOfTime(std::string_view word) {
    const U64 line = mTokens.Line();
    const std::string_view digits = word.substr(1);
    if (digits.empty()) ThrowMalformed("timestamp \"#\"" + At(line) + " has no number");
    U64 time = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            ThrowMalformed("bad timestamp \"" + std::string(word) + "\"" + At(line));
        }
        const U64 digit = static_cast<U64>(c - '0');
        if (time > (std::numeric_limits<U64>::max() - digit) / 10) {
            ThrowMalformed("timestamp " + std::string(word) + At(line) + " is too large");
        }
        time = time * 10 + digit;
    }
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
            const VcdHeader::Code* target = FindCode(code);
            if (target != nullptr && (target->lines.empty() || is_real)) continue;
            Change(code, last);
        } else if (first == '$') {
            if (word == "$dumpvars" || word == "$dumpall" || word == "$dumpon" ||
                word == "$dumpoff" || word == "$end") {
                continue;
            }
            SkipToEnd(word);
        } else if (IsScalarValue(first) &&
                   (!IsAnalogLabel(word) || FindCode(word.substr(1)) != nullptr)) {
            Change(word.substr(1), first);
        } else if (IsAnalogLabel(word)) {
            SkipAnalogLine(word);
        } else {
            ThrowMalformed("unexpected \"" + std::string(word) + "\"" + At(mTokens.Line()));
        }
    }
}

void VcdSource::SkipToEnd(std::string_view keyword) {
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

std::unique_ptr<CaptureSource> OpenVcd(std::unique_ptr<InputFile> file, const ReadOptions& options,
                                       const WarningCallback& warnings) {
    return std::make_unique<VcdSource>(std::move(file), options, warnings);
}

}  // namespace capture
