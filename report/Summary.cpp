/*
 * Turns the gathered bus figures into one plain set of numbers, then renders that set as text or
 * as JSON. SummarizeBus does the unit work, samples to seconds and spacings to hertz, and leaves
 * an optional empty where there is nothing to measure. Both renderers read the same set, so they
 * agree on the figures and differ in form: an absent spread is a dash in the text and null in the
 * JSON. First events stay sample numbers until rendering, when the context's trigger and rate turn
 * them into seconds.
 */
#include "report/Summary.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "report/BusStats.h"
#include "report/UnitText.h"

namespace report {

namespace {

using Json = nlohmann::ordered_json;

// The longest spacing is the lowest frequency, so Max() gives the minimum and Min() the maximum:
// at 16 MHz, spacings from 16 to 20 samples give 800 kHz to 1 MHz. The histogram must not be
// empty, or this divides by zero.
Spread FrequencySpread(const Histogram& spacing, U32 rate) {
    const double hz = static_cast<double>(rate);
    return Spread{hz / static_cast<double>(spacing.Max()), hz / spacing.Median(),
                  hz / static_cast<double>(spacing.Min())};
}

Spread DurationSpread(const Histogram& lengths, U32 rate) {
    const double hz = static_cast<double>(rate);
    return Spread{static_cast<double>(lengths.Min()) / hz, lengths.Median() / hz,
                  static_cast<double>(lengths.Max()) / hz};
}

double Seconds(U64 sample, const SummaryContext& context) {
    // The samples are unsigned, so the smaller is taken from the larger and the sign is put on
    // afterwards: at 16 MHz, sample 2000 with the trigger at 4000 gives -0.000125 s.
    const double from_trigger = sample >= context.trigger_sample
                                    ? static_cast<double>(sample - context.trigger_sample)
                                    : -static_cast<double>(context.trigger_sample - sample);
    return from_trigger / static_cast<double>(context.sample_rate);
}

// "3, first at 0.00012500 s", or "0".
std::string CountWithFirst(U64 count, const std::optional<U64>& first,
                           const SummaryContext& context) {
    std::string text = std::to_string(count);
    if (first) {
        text += ", first at " + SampleTimeText(*first, context.trigger_sample, context.sample_rate);
    }
    return text;
}

std::string WordsText(const std::optional<U64>& words) {
    return words ? std::to_string(*words) : std::string("not in use");
}

template <typename Format>
std::string SpreadPart(const std::optional<Spread>& spread, double Spread::*part, Format format) {
    return spread ? format((*spread).*part) : std::string("-");
}

Json CountOrNull(const std::optional<U64>& count) {
    return count ? Json(*count) : Json(nullptr);
}

Json TimeOrNull(const std::optional<U64>& sample, const SummaryContext& context) {
    return sample ? Json(Seconds(*sample, context)) : Json(nullptr);
}

Json SpreadJson(const std::optional<Spread>& spread) {
    if (!spread) return nullptr;
    Json json;
    json["min"] = spread->min;
    json["median"] = spread->median;
    json["max"] = spread->max;
    return json;
}

}  // namespace

// `stats` must have gathered everything, not just the warnings, and EndOfCapture must have run:
// until then the sample count is 0, and duration and load come out as 0.
SummaryFigures SummarizeBus(const BusStats& stats, const SummaryContext& context) {
    SummaryFigures f;
    const BusSetup& setup = stats.Setup();
    const double rate = static_cast<double>(context.sample_rate);
    f.samples = stats.SampleCount();
    f.duration = static_cast<double>(f.samples) / rate;
    f.frames = stats.Frames();
    f.packets = context.packets;
    // A data frame counts as one word on each line in use, so both counts are the same number.
    if (setup.mosi_used) f.mosi_words = stats.DataFrames();
    if (setup.miso_used) f.miso_words = stats.DataFrames();
    f.error_frames = stats.SkippedPeriods().count;
    if (f.error_frames > 0) f.first_error_frame = stats.SkippedPeriods().first;
    // The period the capture begins in is not among the error frames, so it is added here: one
    // such period and one error frame make 2.
    f.skipped_periods = f.error_frames + (stats.StartInside() ? 1 : 0);
    // That period starts at the first sample, ahead of any error frame.
    if (stats.StartInside()) {
        f.first_skipped_period = stats.FirstSample();
    } else {
        f.first_skipped_period = f.first_error_frame;
    }
    if (stats.ClockSpacing().Count() > 0) {
        f.clock_hz = FrequencySpread(stats.ClockSpacing(), context.sample_rate);
    }
    f.enable_used = setup.enable.has_value();
    f.enable_periods = stats.EnablePeriods().Count();
    if (f.enable_periods > 0) {
        f.enable_period_seconds = DurationSpread(stats.EnablePeriods(), context.sample_rate);
    }
    if (stats.SampleCount() > 0) {
        f.bus_load =
            static_cast<double>(stats.BusySamples()) / static_cast<double>(stats.SampleCount());
    }
    return f;
}

std::string SummaryText(const SummaryFigures& f, const SummaryContext& context) {
    const auto hz = [](double v) { return FrequencyText(v); };
    const auto s = [](double v) { return DurationText(v); };
    const std::vector<std::pair<std::string, std::string>> rows{
        {"capture", context.capture},
        {"sample rate", FrequencyText(static_cast<double>(context.sample_rate))},
        {"duration", DurationText(f.duration)},
        {"frames", std::to_string(f.frames)},
        {"packets", std::to_string(f.packets)},
        {"MOSI words", WordsText(f.mosi_words)},
        {"MISO words", WordsText(f.miso_words)},
        {"error frames", CountWithFirst(f.error_frames, f.first_error_frame, context)},
        {"skipped periods", CountWithFirst(f.skipped_periods, f.first_skipped_period, context)},
        {"clock min", SpreadPart(f.clock_hz, &Spread::min, hz)},
        {"clock median", SpreadPart(f.clock_hz, &Spread::median, hz)},
        {"clock max", SpreadPart(f.clock_hz, &Spread::max, hz)},
        {"ENABLE periods", f.enable_used ? std::to_string(f.enable_periods) : "not in use"},
        {"period min", SpreadPart(f.enable_period_seconds, &Spread::min, s)},
        {"period median", SpreadPart(f.enable_period_seconds, &Spread::median, s)},
        {"period max", SpreadPart(f.enable_period_seconds, &Spread::max, s)},
        {"bus load",
         PercentText(f.bus_load) + (f.enable_used ? " (ENABLE active)" : " (covered by words)")},
    };
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    std::string text;
    for (const auto& [key, value] : rows) {
        // Values line up two spaces past the longest key's colon: that key, "skipped periods", has
        // 15 characters, so "frames" gets 15 - 6 + 2 = 11 spaces.
        text += key + ":" + std::string(width - key.size() + 2, ' ') + value + "\n";
    }
    return text;
}

std::string SummaryJson(const SummaryFigures& f, const SummaryContext& context) {
    Json json;
    json["capture"] = context.capture;
    json["sample_rate"] = context.sample_rate;
    json["samples"] = f.samples;
    json["duration"] = f.duration;
    json["frames"] = f.frames;
    json["packets"] = f.packets;
    json["mosi_words"] = CountOrNull(f.mosi_words);
    json["miso_words"] = CountOrNull(f.miso_words);
    json["error_frames"] = f.error_frames;
    json["first_error_frame"] = TimeOrNull(f.first_error_frame, context);
    json["skipped_periods"] = f.skipped_periods;
    json["first_skipped_period"] = TimeOrNull(f.first_skipped_period, context);
    json["clock_hz"] = SpreadJson(f.clock_hz);
    // Null says that ENABLE is not in use; 0 says that it is, but no period lay wholly inside the
    // capture.
    json["enable_periods"] = f.enable_used ? Json(f.enable_periods) : Json(nullptr);
    json["enable_period_s"] = SpreadJson(f.enable_period_seconds);
    json["bus_load"] = f.bus_load;
    json["bus_load_from"] = f.enable_used ? "enable" : "words";
    // An indent of -1 keeps the object on one line, and `replace` puts U+FFFD for invalid UTF-8,
    // in the capture's name for instance, where the default handler would throw.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace report
