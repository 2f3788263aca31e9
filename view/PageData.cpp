#include "view/PageData.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "host/model/Capture.h"
#include "host/sdk/AnalyzerChannelData.h"
#include "host/sdk/AnalyzerHelpers.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/sdk/AnalyzerSettings.h"
#include "host/types/DisplayBaseNames.h"
#include "view/ByteStream.h"
#include "view/Deflate.h"
#include "view/JsonText.h"
#include "view/TextTable.h"

namespace view {

namespace {

// Builds the blob segment by segment and names each segment in the JSON. The blob is cut
// into parts, each compressed on a thread of its own as soon as it is complete, while the
// next part is built; a segment lies in one part. (The futures of std::async wait for
// their threads when dropped, so an exception on the way leaves no thread behind.)
class Segments {
  public:
    ByteStream& Begin() {
        mStart = mPart.Bytes().size();
        mCount = 0;
        return mPart;
    }
    void Count(U64 n = 1) { mCount += n; }
    // {"p":part,"o":offset,"n":bytes,"c":count} of the segment begun last.
    std::string End() const {
        return "{\"p\":" + std::to_string(mParts.size()) + ",\"o\":" + std::to_string(mStart) +
               ",\"n\":" + std::to_string(mPart.Bytes().size() - mStart) +
               ",\"c\":" + std::to_string(mCount) + "}";
    }
    // Ends the part being built and starts compressing it.
    void Seal(int level) {
        auto bytes = std::make_shared<const std::string>(std::move(mPart.Bytes()));
        mPart = ByteStream();
        Compress([bytes, level] { return Base64(Deflate(*bytes, level)); });
    }
    // A part of its own for a text that outlives this object.
    std::string SealText(std::string_view text, U64 count, int level) {
        const std::string json = "{\"p\":" + std::to_string(mParts.size()) +
                                 ",\"o\":0,\"n\":" + std::to_string(text.size()) +
                                 ",\"c\":" + std::to_string(count) + "}";
        Compress([text, level] { return Base64(Deflate(text, level)); });
        return json;
    }
    // The parts in base64, separated by commas.
    std::string Finish() {
        if (!mPart.Bytes().empty()) Seal(kDeflateFastest);
        std::string out;
        for (std::future<std::string>& part : mParts) {
            if (!out.empty()) out.push_back(',');
            out += part.get();
        }
        return out;
    }

  private:
    // Runs `work` on a thread of its own, or, when no thread can be started, here when its
    // part is asked for.
    template <typename Work>
    void Compress(Work work) {
        try {
            mParts.push_back(std::async(std::launch::async, work));
        } catch (const std::system_error&) {
            mParts.push_back(std::async(std::launch::deferred, std::move(work)));
        }
    }

    ByteStream mPart;
    U64 mStart = 0;
    U64 mCount = 0;
    std::vector<std::future<std::string>> mParts;
};

// A registered line of the settings, found in the capture.
struct ViewLine {
    std::string label;
    Channel channel;
    bool in_capture = false;
    U32 index = 0;
};

std::vector<ViewLine> FindLines(const ViewInput& input) {
    std::vector<ViewLine> lines;
    for (const AnalyzerSettings::RegisteredChannel& registered : input.settings->GetChannels()) {
        ViewLine line{registered.label, *registered.channel, false, 0};
        if (line.channel != UndefinedChannel() && line.channel.mDeviceId == CAPTURE_DEVICE_ID &&
            line.channel.mChannelIndex < input.capture->LineCount()) {
            line.in_capture = true;
            line.index = line.channel.mChannelIndex;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The transitions of a line, read with the host's cursor, which walks them in order.
std::string EdgeSegment(Segments& segments, const host::Capture& capture, U32 line) {
    ByteStream& out = segments.Begin();
    const U64 count = capture.Edges(line).Published();
    AnalyzerChannelData cursor(capture, line, nullptr);
    U64 previous = 0;
    for (U64 i = 0; i < count; ++i) {
        cursor.AdvanceToNextEdge();
        const U64 sample = cursor.GetSampleNumber();
        out.PutStep(previous, sample);
        previous = sample;
    }
    segments.Count(count);
    return segments.End();
}

std::string MarkerJson(Segments& segments, const std::string& label,
                       std::vector<AnalyzerResults::Marker> markers) {
    const auto earlier = [](const auto& a, const auto& b) { return a.sample < b.sample; };
    if (!std::is_sorted(markers.begin(), markers.end(), earlier)) {
        std::stable_sort(markers.begin(), markers.end(), earlier);
    }
    std::string json = "{\"line\":" + JsonString(label) + ",\"samples\":";
    ByteStream& samples = segments.Begin();
    U64 previous = 0;
    for (const AnalyzerResults::Marker& marker : markers) {
        samples.PutStep(previous, marker.sample);
        previous = marker.sample;
    }
    segments.Count(markers.size());
    json += segments.End() + ",\"types\":";
    ByteStream& types = segments.Begin();
    for (const AnalyzerResults::Marker& marker : markers) {
        types.PutVarint(static_cast<U64>(static_cast<U32>(marker.type)));
    }
    segments.Count(markers.size());
    return json + segments.End() + "}";
}

// The table line of each frame. A frame's table line nearly always follows from its bubble
// texts, so each is stored as 0 when it is the one last seen with the same bubble texts,
// else as its index + 1; with a million frames of random words that saves a tenth of the
// page. Without the bubble texts of at most two lines to go by, every index is explicit.
std::string TableSegment(Segments& segments, const ViewInput& input,
                         const std::vector<std::vector<U32>>& bubble_sets, TextTable& texts) {
    AnalyzerResults& results = *input.results;
    const U64 count = results.GetNumFrames();
    const bool predict = !bubble_sets.empty() && bubble_sets.size() <= 2;
    std::unordered_map<U64, U32> last_seen;
    ByteStream& table = segments.Begin();
    for (U64 i = 0; i < count; ++i) {
        results.BuildFrameTabularText(i, input.base);
        const U32 set = texts.Intern(results.GetResultStrings());
        if (!predict) {
            table.PutVarint(U64{set} + 1);
            continue;
        }
        const U64 key =
            (U64{bubble_sets[0][i]} << 32) | (bubble_sets.size() == 2 ? bubble_sets[1][i] : U32{0});
        const auto [seen, added] = last_seen.try_emplace(key, set);
        if (!added && seen->second == set) {
            table.PutVarint(0);
        } else {
            seen->second = set;
            table.PutVarint(U64{set} + 1);
        }
    }
    segments.Count(count);
    return segments.End();
}

// The frames' bounds and flags, and the plug-in's texts for each frame.
std::string FrameJson(Segments& segments, const ViewInput& input,
                      const std::vector<ViewLine>& lines, TextTable& texts) {
    AnalyzerResults& results = *input.results;
    const U64 count = results.GetNumFrames();
    std::vector<Frame> frames;
    frames.reserve(count);
    for (U64 i = 0; i < count; ++i) frames.push_back(results.GetFrame(i));

    std::string json = "{\"count\":" + std::to_string(count) + ",\"start\":";
    ByteStream& starts = segments.Begin();
    U64 previous = 0;
    for (const Frame& frame : frames) {
        starts.PutStep(previous, frame.start_sample);
        previous = frame.start_sample;
    }
    segments.Count(count);
    json += segments.End() + ",\"length\":";
    ByteStream& lengths = segments.Begin();
    for (const Frame& frame : frames) {
        lengths.PutSigned(static_cast<S64>(frame.end_sample - frame.start_sample));
    }
    segments.Count(count);
    json += segments.End() + ",\"flags\":";
    ByteStream& flags = segments.Begin();
    for (const Frame& frame : frames) flags.PutVarint(frame.flags);
    segments.Count(count);
    json += segments.End();

    json += ",\"bubbles\":[";
    std::vector<std::vector<U32>> bubble_sets;
    for (const Channel& channel : results.GetBubbleChannels()) {
        std::string label;
        for (const ViewLine& line : lines) {
            if (line.channel == channel) label = line.label;
        }
        std::vector<U32>& sets = bubble_sets.emplace_back(count);
        ByteStream& indexes = segments.Begin();
        for (U64 i = 0; i < count; ++i) {
            results.BuildBubbleText(i, channel, input.base);
            sets[i] = texts.Intern(results.GetResultStrings());
            indexes.PutVarint(sets[i]);
        }
        segments.Count(count);
        if (bubble_sets.size() > 1) json.push_back(',');
        json += "{\"line\":" + JsonString(label) + ",\"texts\":" + segments.End() + "}";
    }
    json += "],\"table\":" + TableSegment(segments, input, bubble_sets, texts) + "}";
    return json;
}

std::string PacketJson(Segments& segments, const AnalyzerResults& results) {
    const std::vector<AnalyzerResults::Packet> packets = results.GetPackets();
    std::string json = "{\"first\":";
    ByteStream& firsts = segments.Begin();
    U64 previous = 0;
    for (const AnalyzerResults::Packet& packet : packets) {
        firsts.PutStep(previous, packet.first_frame);
        previous = packet.first_frame;
    }
    segments.Count(packets.size());
    json += segments.End() + ",\"size\":";
    ByteStream& sizes = segments.Begin();
    for (const AnalyzerResults::Packet& packet : packets) {
        sizes.PutVarint(packet.last_frame - packet.first_frame);
    }
    segments.Count(packets.size());
    return json + segments.End() + "}";
}

// Decimals of the host's time texts at this rate, read off the host's own text.
unsigned TimeDecimals(U32 rate) {
    char text[128];
    AnalyzerHelpers::GetTimeString(0, 0, rate, text, sizeof text);
    const char* point = std::strchr(text, '.');
    return point == nullptr ? 0 : static_cast<unsigned>(std::strlen(point + 1));
}

}  // namespace

PageData CollectPageData(const ViewInput& input) {
    const host::Capture& capture = *input.capture;
    const std::vector<ViewLine> lines = FindLines(input);
    Segments segments;
    TextTable texts;

    std::string json = "{\"format\":1,\"title\":" + JsonString(input.title);
    // The largest part and the slowest to compress goes first, so that it is compressed
    // while the rest is built.
    if (input.transcript) {
        const auto count =
            static_cast<U64>(std::count(input.transcript->begin(), input.transcript->end(), '\n'));
        json += ",\"transcript\":" + segments.SealText(*input.transcript, count, kDeflateDefault);
    }
    json += ",\"rate\":" + std::to_string(capture.SampleRate());
    json += ",\"trigger\":" + std::to_string(capture.TriggerSample());
    json += ",\"first\":" + std::to_string(capture.FirstSample());
    json += ",\"samples\":" + std::to_string(capture.SampleCount());
    json += ",\"decimals\":" + std::to_string(TimeDecimals(capture.SampleRate()));
    json += ",\"base\":" + JsonString(host::DisplayBaseName(input.base));

    json += ",\"lines\":[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ViewLine& line = lines[i];
        if (i > 0) json.push_back(',');
        json += "{\"label\":" + JsonString(line.label);
        if (line.in_capture) {
            json += ",\"index\":" + std::to_string(line.index);
            json += ",\"name\":" + JsonString(capture.LineName(line.index));
            json += ",\"initial\":" +
                    std::to_string(static_cast<U32>(capture.InitialLevel(line.index)));
            json += ",\"edges\":" + EdgeSegment(segments, capture, line.index);
        }
        json += "}";
    }
    json += "],\"markers\":[";
    bool first = true;
    for (const ViewLine& line : lines) {
        if (!line.in_capture) continue;
        std::vector<AnalyzerResults::Marker> markers = input.results->GetMarkers(line.channel);
        if (markers.empty()) continue;
        if (!first) json.push_back(',');
        first = false;
        json += MarkerJson(segments, line.label, std::move(markers));
    }
    segments.Seal(kDeflateFastest);
    json += "],\"frames\":" + FrameJson(segments, input, lines, texts);
    json += ",\"packets\":" + PacketJson(segments, *input.results);
    json += ",\"texts\":" + texts.Json() + "}";

    return PageData{std::move(json), segments.Finish()};
}

}  // namespace view
