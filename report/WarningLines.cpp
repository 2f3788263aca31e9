/*
 * Turns the figures that BusStats gathered into sentences for the user. WarningLines asks a helper
 * for each kind of finding, in a fixed order: the period cut by the start, the skipped periods,
 * then why nothing was decoded. The helpers read the finished counts and choose wording, singular
 * or plural, and the option to try; they keep no state. FirstEventLine stands apart: it works from
 * one event and its sample, so it needs no totals and can be used while they are still growing.
 */
#include "report/WarningLines.h"

#include "host/types/FrameFlags.h"
#include "report/BusStats.h"
#include "report/UnitText.h"

namespace report {

namespace {

// "1 edge", "3 edges"
std::string Counted(U64 count, const char* one, const char* many) {
    // Zero takes the plural, as in "0 edges".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A window (--from) is a capture that begins later, and is named so.
std::string Beginning(const BusStats& stats) {
    return stats.FirstSample() > 0 ? "the window" : "the capture";
}

// StartInside() must hold a value: it is dereferenced here untested, and WarningLines checks it
// first. The word length divides the edge count, so it must not be zero.
std::string StartPeriodLine(const BusStats& stats, U64 trigger, U32 rate) {
    const StartPeriod& period = *stats.StartInside();
    const U32 bits = stats.Setup().bits;
    // The division drops an unfinished word: 20 sampling edges at 8 bits give "20 sampling edges,
    // up to 2 words".
    std::string line =
        Beginning(stats) + " begins inside an ENABLE period, which is not decoded (" +
        Counted(period.sampling_edges, "sampling edge", "sampling edges") + ", up to " +
        Counted(period.sampling_edges / bits, "word", "words") + "); ENABLE stays active ";
    line += period.ends_at ? "until " + SampleTimeText(*period.ends_at, trigger, rate)
                           : std::string("to the end of the capture");
    return line + "; --enable-at-start decodes it";
}

// The other clock polarity, the one whose idle level the skipped periods began at.
std::string OtherPolarity(const BusSetup& setup) {
    return setup.clock_idle == BIT_LOW ? "--cpol 1" : "--cpol 0";
}

std::string SkippedLine(const BusStats& stats, U64 trigger, U32 rate) {
    const EventCount& skipped = stats.SkippedPeriods();
    // The test below is strict: 8 of 16 is not most, 9 of 17 is (18 > 17). With no tested periods
    // the plain count is used, which avoids a text such as "3 of 0".
    const U64 periods = stats.TestedPeriods();
    // Most periods skipped: the polarity given is likely the wrong one. The analyzer skips
    // a period where the clock is away from its idle level, so every one of them began
    // with the clock at the other level, which is idle for the other polarity.
    const bool most = periods > 0 && skipped.count * 2 > periods;
    // In the "of" form the noun and verb follow the total, not the skipped count. A single skip is
    // a majority only when the total is 1, so "1 of 1 ENABLE period was" agrees with both.
    std::string line = most ? std::to_string(skipped.count) + " of " +
                                  Counted(periods, "ENABLE period was", "ENABLE periods were")
                            : Counted(skipped.count, "ENABLE period was", "ENABLE periods were");
    line += skipped.count == 1 ? " skipped as a " : " skipped as ";
    // The plural is made by adding "es", so a changed name must still take that ending.
    line += std::string(kClockIdleErrorName) + (skipped.count == 1 ? "" : "es");
    line += " (error frame";
    line += skipped.count == 1 ? "" : "s";
    line += "): the clock was not at its idle level when ENABLE became active; the first at " +
            SampleTimeText(skipped.first, trigger, rate);
    if (most) {
        // With an idle level of low, a skipped period began with the clock high, so the text says
        // "high" and OtherPolarity gives --cpol 1; both must turn on the same setting to agree.
        const bool high = stats.Setup().clock_idle == BIT_LOW;
        line +=
            std::string(skipped.count == 1 ? ". It began"
                                           : ". All " + std::to_string(skipped.count) + " began") +
            " with the clock " + (high ? "high" : "low") + ", its idle level with " +
            OtherPolarity(stats.Setup()) + " (check --cpol)";
    }
    return line;
}

// An empty result means that something was decoded, and WarningLines then adds no line.
std::string NothingLine(const BusStats& stats) {
    const std::string bits = std::to_string(stats.Setup().bits);
    switch (stats.WhyNothing()) {
        case NothingCause::Decoded:
            return "";
        case NothingCause::NoClockEdges:
            return "the clock line has no edges (check --clock)";
        case NothingCause::EnableNeverActive:
            // If ENABLE was active at the start, the line does show activity, so the hint to check
            // --enable is left out.
            return stats.BeganActive()
                       ? "ENABLE never becomes active after the period that " + Beginning(stats) +
                             " begins in"
                       : std::string("ENABLE never becomes active (check --enable)");
        case NothingCause::StartPeriodNeverEnds:
            return Beginning(stats) +
                   " begins inside an ENABLE period with the clock away from its idle level, "
                   "which makes that period an error frame, and ENABLE never ends it (check "
                   "--cpol, or leave out --enable-at-start)";
        case NothingCause::EveryPeriodSkipped:
            return "every ENABLE period began with the clock away from its idle level (check "
                   "--clock, and try " +
                   OtherPolarity(stats.Setup()) + ")";
        case NothingCause::ClockOutsidePeriods:
            return "the clock has " + Counted(stats.ClockEdgesInPeriods(), "edge", "edges") +
                   " while ENABLE is active and " +
                   std::to_string(stats.ClockEdgesOutsidePeriods()) +
                   " while it is not (check the ENABLE polarity, --enable-active-high)";
        // ENABLE is mentioned only when it is in use; without it, edges count wherever they fall.
        case NothingCause::TooFewClockEdges:
            return std::string("the clock never gives a whole ") + bits + "-bit word" +
                   (stats.Setup().enable ? " while ENABLE is active" : "") + " (check --bits)";
    }
    return "";
}

}  // namespace

// The three tests are independent, so one decode can give several lines: skipped periods can
// appear with their count and again as the reason that nothing was decoded. With nothing to tell,
// the list is empty.
std::vector<std::string> WarningLines(const BusStats& stats, U64 trigger_sample, U32 sample_rate) {
    std::vector<std::string> lines;
    if (stats.StartInside()) {
        lines.push_back(StartPeriodLine(stats, trigger_sample, sample_rate));
    }
    if (stats.SkippedPeriods().count > 0) {
        lines.push_back(SkippedLine(stats, trigger_sample, sample_rate));
    }
    const std::string nothing = NothingLine(stats);
    if (!nothing.empty()) lines.push_back("nothing was decoded: " + nothing);
    return lines;
}

// For StartInsidePeriod, `sample` has to be the capture's first sample: above 0 it selects "the
// window", the same rule that Beginning applies to FirstSample(). The trigger and rate matter only
// for a skipped period, whose time is printed.
std::string FirstEventLine(BusEvent event, U64 sample, U64 trigger_sample, U32 sample_rate) {
    switch (event) {
        case BusEvent::StartInsidePeriod:
            return std::string(sample > 0 ? "the window" : "the capture") +
                   " begins inside an ENABLE period, which is not decoded (--enable-at-start "
                   "decodes it; more at the end)";
        case BusEvent::SkippedPeriod:
            return "an ENABLE period was skipped at " +
                   SampleTimeText(sample, trigger_sample, sample_rate) + " as a " +
                   kClockIdleErrorName +
                   ": the clock was not at its idle level when ENABLE became active (an "
                   "error frame; the count follows at the end)";
    }
    return "";
}

}  // namespace report
