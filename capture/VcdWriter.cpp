// VCD files: the header, the levels at #0 in $dumpvars, then one timestamp per sample
// where a line changes, and the last sample's timestamp at the end. The header names the
// sample rate in a comment, which our reader uses, since a unit such as 100 ps (16 MHz)
// is not a whole number of samples.
//   $comment sample rate 10000000 Hz $end
//   $timescale 100 ns $end
//   $scope module capture $end
//   $var wire 1 ! MOSI $end
//   ...
//   #0 $dumpvars 0! ... $end
//   #12 1!
#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "capture/AtomicOutput.h"
#include "capture/CaptureError.h"
#include "capture/CaptureWriter.h"
#include "capture/EdgeWalker.h"
#include "host/types/WideInt.h"

namespace capture {

namespace {

constexpr U32 kFinestExponent = 15;  // fs
constexpr const char* kScope = "capture";
constexpr const char* kUnitNames[] = {"s", "ms", "us", "ns", "ps", "fs"};
constexpr size_t kFlushBytes = size_t{1} << 20;

// Times in units of 10^-exponent s; a sample's time is ceil(sample * 10^exponent / rate).
struct TimeBase {
    U32 exponent = 0;
    U64 rate = 1;
    U64 power = 1;

    static TimeBase For(U32 rate) {
        TimeBase base;
        base.rate = rate;
        // Exact when 1 / rate is a whole number of some unit.
        for (U32 e = 0; e <= kFinestExponent; ++e, base.power *= 10) {
            if (base.power % rate == 0) {
                base.exponent = e;
                return base;
            }
        }
        // Else a unit of at most 1/1000 sample.
        base.power = 1;
        for (base.exponent = 0; base.exponent < kFinestExponent; ++base.exponent) {
            if (base.power >= U64{1000} * rate) break;
            base.power *= 10;
        }
        return base;
    }

    std::string UnitText() const {
        const U32 unit = (exponent + 2) / 3;  // s, ms, ... as a multiple of 3
        U32 multiplier = 1;
        for (U32 e = exponent; e < unit * 3; ++e) multiplier *= 10;
        return std::to_string(multiplier) + " " + kUnitNames[unit];
    }

    U64 TimeOf(U64 sample) const {
        const U128 time = (U128{sample} * power + rate - 1) / rate;
        if (time > std::numeric_limits<U64>::max()) {
            ThrowMalformed("the capture is too long for VCD times in units of " + UnitText());
        }
        return static_cast<U64>(time);
    }
};

// Identifier codes "!", "\"", ... "~", "!!", ...
std::string Code(U32 index) {
    std::string code;
    U32 n = index;
    for (;;) {
        code += static_cast<char>('!' + n % 94);
        n /= 94;
        if (n == 0) break;
        --n;
    }
    return code;
}

std::string WireName(const host::Capture& capture, U32 line) {
    std::string name = capture.LineName(line);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) <= ' ') c = '_';
    }
    return name.empty() ? std::to_string(line) : name;
}

class VcdOutput {
  public:
    VcdOutput(const std::string& path, const std::function<bool()>& give_up)
        : mOutput(path, false, give_up) {}
    void Put(std::string_view text) {
        mBuffer += text;
        if (mBuffer.size() >= kFlushBytes) Flush();
    }
    // "#time\n", put piece by piece.
    void PutTime(U64 time) {
        Put("#");
        Put(std::to_string(time));
        Put("\n");
    }
    void Commit() {
        Flush();
        mOutput.Commit();
    }

  private:
    void Flush() {
        mOutput.Write(mBuffer.data(), mBuffer.size());
        mBuffer.clear();
    }
    AtomicOutput mOutput;
    std::string mBuffer;
};

}  // namespace

void WriteVcd(const std::string& path, const host::Capture& capture,
              const VcdWriteOptions& options) {
    if (!capture.Finished()) ThrowMalformed("the capture is not finished");
    const U32 lines = capture.LineCount();
    if (lines == 0) ThrowMalformed("the capture has no lines");
    const TimeBase base = TimeBase::For(capture.SampleRate());
    const U64 count = capture.SampleCount();
    const U64 last_time = base.TimeOf(count == 0 ? 0 : count - 1);

    VcdOutput out(path, options.give_up);
    out.Put("$version quobe-spi $end\n");
    out.Put("$comment sample rate " + std::to_string(capture.SampleRate()) + " Hz $end\n");
    out.Put("$timescale " + base.UnitText() + " $end\n");
    out.Put(std::string("$scope module ") + kScope + " $end\n");
    std::vector<std::string> codes;
    for (U32 line = 0; line < lines; ++line) {
        codes.push_back(Code(line));
        out.Put("$var wire 1 " + codes[line] + " " + WireName(capture, line) + " $end\n");
    }
    out.Put("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n");
    std::vector<EdgeWalker> walkers;
    std::vector<BitState> levels;
    for (U32 line = 0; line < lines; ++line) {
        walkers.emplace_back(capture, line);
        levels.push_back(capture.InitialLevel(line));
        out.Put((levels[line] == BIT_HIGH ? "1" : "0") + codes[line] + "\n");
    }
    out.Put("$end\n");

    constexpr U64 kNone = ~U64{0};
    U64 time = 0;
    for (;;) {
        U64 next = kNone;
        for (const EdgeWalker& w : walkers) {
            if (!w.Done()) next = std::min(next, w.Sample());
        }
        if (next == kNone) break;
        time = base.TimeOf(next);
        out.PutTime(time);
        for (U32 line = 0; line < lines; ++line) {
            EdgeWalker& w = walkers[line];
            if (w.Done() || w.Sample() != next) continue;
            levels[line] = Invert(levels[line]);
            out.Put((levels[line] == BIT_HIGH ? "1" : "0") + codes[line] + "\n");
            w.Advance();
        }
    }
    if (last_time > time) out.PutTime(last_time);
    out.Commit();
}

}  // namespace capture
