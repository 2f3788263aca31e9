/*
 * Formats single values for both the answers and the search, so that a search compares against the
 * same forms the page receives. The functions keep no state between calls.
 */
#include "app/serve/RowText.h"

#include <cctype>

#include "host/model/Capture.h"
#include "host/sdk/AnalyzerHelpers.h"
#include "host/types/FrameFlags.h"

namespace app::serve {

std::string Num(U64 value) {
    return std::to_string(value);
}

std::string TimeText(const host::Capture& capture, U64 sample) {
    char text[128];
    AnalyzerHelpers::GetTimeString(sample, capture.TriggerSample(), capture.SampleRate(), text,
                                   sizeof text);
    return text;
}

std::string WordText(U64 word, U32 bits, DisplayBase base) {
    char text[128];
    AnalyzerHelpers::GetNumberString(word, base, bits, text, sizeof text);
    return text;
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed: std::tolower is undefined for negative values other
    // than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsError(const Frame& frame) {
    return (frame.flags & kFrameErrorFlag) != 0;
}

}  // namespace app::serve
