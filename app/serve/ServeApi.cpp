/*
 * Answers the page and its JSON requests from the index and the state of a decode that may still
 * be running. Answer picks a method by path; that method reads its parameters through QueryNumber
 * and QueryText, then builds its JSON by appending to a string. A BadRequest thrown on the way
 * becomes a 400 in Answer. Searches are handed to SearchJobs and polled by id, while the other
 * answers are computed within the request.
 */
#include "app/serve/ServeApi.h"

#include <algorithm>
#include <map>

#include "app/serve/QueryText.h"
#include "app/serve/RowText.h"
#include "app/serve/SearchJobs.h"
#include "host/model/Capture.h"
#include "host/sdk/AnalyzerHelpers.h"
#include "view/ViewPage.h"

namespace app::serve {

namespace {

// The texts of the frames of one answer, each distinct set once.
class TextTable {
  public:
    // The size is taken before the insertion, so ids run 0, 1, 2 in order of first use: sets A, B,
    // A give 0, 1, 0. The pointers kept in mOrder stay valid because std::map never moves its
    // keys.
    U64 Intern(const std::vector<std::string>& texts) {
        const auto [it, added] = mIds.emplace(texts, mIds.size());
        if (added) mOrder.push_back(&it->first);
        return it->second;
    }
    // Lists the sets in order of id, so an id is the index into this array.
    std::string Json() const {
        std::string json = "[";
        for (std::size_t i = 0; i < mOrder.size(); ++i) {
            if (i > 0) json += ',';
            json += '[';
            for (std::size_t k = 0; k < mOrder[i]->size(); ++k) {
                if (k > 0) json += ',';
                json += JsonQuoted((*mOrder[i])[k]);
            }
            json += ']';
        }
        return json + "]";
    }

  private:
    std::map<std::vector<std::string>, U64> mIds;
    std::vector<const std::vector<std::string>*> mOrder;
};

}  // namespace

// The searches keep references to `index` and `state` and use them from their own threads, so both
// must outlive this object.
ServeApi::ServeApi(ServeIndex& index, DecodeState& state, std::string token)
    : mIndex(index),
      mState(state),
      mToken(std::move(token)),
      mSearches(std::make_unique<SearchJobs>(index, state)) {}

// Defined here, where SearchJobs is a complete type, so that the searches can be destroyed. Doing
// so cancels and joins their threads.
ServeApi::~ServeApi() = default;

// Paths are compared whole, after decoding. Only BadRequest is caught; another exception passes on
// to the caller.
HttpResponse ServeApi::Answer(const HttpRequest& request) {
    try {
        if (request.path == "/") return Page();
        if (request.path == "/api/status") return Status();
        if (request.path == "/api/view") return ViewRange(request);
        if (request.path == "/api/frames") return Frames(request);
        if (request.path == "/api/transcript") return Transcript(request);
        if (request.path == "/api/edges") return Edges(request);
        if (request.path == "/api/search") return StartSearch(request);
        if (request.path == "/api/search/results") return SearchResults(request);
        if (request.path == "/api/export") {
            // Without an export handler set, the path exists but cannot be served, hence 409
            // rather than 404.
            if (!mExport) return JsonError(409, "this server makes no exports");
            return mExport(request);
        }
        return JsonError(404, "no such page: " + request.path);
    } catch (const BadRequest& e) {
        return JsonError(400, e.what());
    }
}

HttpResponse ServeApi::Page() const {
    HttpResponse response;
    response.content_type = "text/html; charset=utf-8";
    response.body = view::BuildServedPage(mState.title);
    // The page's later requests carry the token in this cookie; no other site sends it.
    response.headers["Set-Cookie"] = "qs_token=" + mToken + "; Path=/; HttpOnly; SameSite=Strict";
    // Refuses every source by default, then allows inline script and style, requests to this
    // server, and images from it or from data: URLs. A page that needs another kind of source must
    // have it added here. No other page may frame this one.
    response.headers["Content-Security-Policy"] =
        "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
        "connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'";
    return response;
}

HttpResponse ServeApi::Status() const {
    const host::Capture& capture = mIndex.Capture();
    std::string json = "{\"title\":" + JsonQuoted(mState.title);
    json += ",\"rate\":" + Num(capture.SampleRate());
    json += ",\"trigger\":" + Num(capture.TriggerSample());
    json += ",\"first\":" + Num(capture.FirstSample());
    json += ",\"samples\":" + Num(capture.KnownSamples());
    json += std::string(",\"finished\":") + (capture.Finished() ? "true" : "false");
    // Read before the transcript lines are counted further down, so an answer that says done
    // carries their final number.
    json += std::string(",\"done\":") + (mState.done.load() ? "true" : "false");
    json += std::string(",\"live\":") + (mState.live ? "true" : "false");
    json += ",\"progress\":" + Num(mState.progress.load());
    char digits[128];
    // Formats time zero just to count the digits after the point: "0.000000" has 8 characters with
    // the point at 1, so 8 - 1 - 1 = 6 decimals. Without a point the count is 0.
    AnalyzerHelpers::GetTimeString(0, 0, capture.SampleRate(), digits, sizeof digits);
    const std::string zero(digits);
    const std::size_t point = zero.find('.');
    json += ",\"decimals\":" + Num(point == std::string::npos ? 0 : zero.size() - point - 1);
    json += ",\"frames\":" + Num(mIndex.FrameCount());
    json += ",\"packets\":" + Num(mIndex.PacketCount());
    json += ",\"bits\":" + Num(mIndex.BitsPerWord());
    json += ",\"base\":" + Num(static_cast<U64>(mIndex.Base()));
    json += ",\"lines\":[";
    bool first = true;
    for (const ServedLine& line : mIndex.Lines()) {
        if (!first) json += ',';
        first = false;
        json += "{\"label\":" + JsonQuoted(line.label);
        // A line that is not in use is sent with its label alone; the lack of an index tells the
        // page so.
        if (line.index) {
            json += ",\"index\":" + Num(*line.index) +
                    ",\"name\":" + JsonQuoted(capture.LineName(*line.index));
        }
        json += "}";
    }
    json += "]";
    {
        // Guards the error and the warnings, which can change while the decode runs.
        std::lock_guard<std::mutex> lock(mState.mutex);
        json +=
            ",\"error\":" + (mState.error.empty() ? std::string("null") : JsonQuoted(mState.error));
        json += ",\"warnings\":[";
        for (std::size_t i = 0; i < mState.warnings.size(); ++i) {
            if (i > 0) json += ',';
            json += JsonQuoted(mState.warnings[i]);
        }
        json += "]";
        // The lines written so far: all of them once `done`.
        json += std::string(",\"transcript\":") +
                (mState.has_transcript ? Num(mState.transcript->Lines().lines) : "null");
    }
    HttpResponse response;
    response.body = json + "}";
    return response;
}

// Describes the range in an answer whose size depends on `cols` rather than on the length of the
// capture. Lines, markers, frames and packets each choose between a full list and a condensed
// form, by how many there are for the columns.
HttpResponse ServeApi::ViewRange(const HttpRequest& request) {
    const U64 from = QueryNumber(request.query, "from", 0, kMaxSample);
    const U64 to = QueryNumber(request.query, "to", 0, kMaxSample);
    const U64 cols = QueryNumber(request.query, "cols", 1, kMaxColumns, 1000);
    // Also keeps the samples per column above zero.
    if (from >= to) throw BadRequest("from must lie before to");
    const host::Capture& capture = mIndex.Capture();
    const double spp = static_cast<double>(to - from) / static_cast<double>(cols);
    // Column c holds the samples from ColumnStart(c) up to ColumnStart(c + 1).
    const auto column_start = [&](U64 c) {
        // With from 1000, to 3000 and 1000 columns, spp is 2 and column 3 starts at 1006. When
        // there are fewer samples than columns, neighbouring columns can share a start.
        return from + static_cast<U64>(static_cast<double>(c) * spp);
    };
    std::string json = "{\"from\":" + Num(from) + ",\"to\":" + Num(to) + ",\"cols\":" + Num(cols);
    json += ",\"lines\":[";
    const std::vector<ServedLine>& lines = mIndex.Lines();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (l > 0) json += ',';
        json += "{\"label\":" + JsonQuoted(lines[l].label);
        if (lines[l].index) {
            const U32 line = *lines[l].index;
            host::SampleSpool::Reader edges = mIndex.EdgeReader(line);
            const U64 before = edges.CountThrough(from);
            const U64 through = edges.CountThrough(to);
            // Each transition flips the level, so an odd number of them before the view inverts
            // the initial one: from low, 3 transitions give high.
            const bool high = (capture.InitialLevel(line) == BIT_HIGH) != ((before & 1) != 0);
            json += std::string(",\"initial\":") + (high ? "1" : "0");
            // With 1000 columns, up to 2000 transitions are listed one by one; beyond that a
            // single character per column stands for them.
            if (through - before <= 2 * cols) {
                // Few enough to send each transition.
                json += ",\"edges\":[";
                for (U64 k = before; k < through; ++k) {
                    if (k > before) json += ',';
                    json += Num(edges.At(k).sample);
                }
                json += "]";
            } else {
                // Per column: its level where it begins, and whether the line toggles in it
                // ("0"/"1": steady low/high; "2"/"3": toggles, from low/high).
                json += ",\"columns\":\"";
                U64 count = before;
                bool level = high;
                for (U64 c = 0; c < cols; ++c) {
                    const U64 next = edges.CountThrough(column_start(c + 1));
                    const bool toggles = next > count;
                    // For example, a column that begins high and toggles gives 2 + 1, the
                    // character 3.
                    json += static_cast<char>('0' + (toggles ? 2 : 0) + (level ? 1 : 0));
                    // Only an odd number of transitions leaves the level changed for the next
                    // column; after two it is back where it was.
                    if (((next - count) & 1) != 0) level = !level;
                    count = next;
                }
                json += "\"";
            }
        }
        // Markers, at most one a column.
        host::SampleSpool::Reader markers = mIndex.MarkerReader(l);
        const U64 a = markers.CountBefore(from);
        // The + 1 takes in a marker that lies exactly on `to`.
        const U64 b = markers.CountBefore(to + 1);
        json += ",\"markers\":[";
        bool first = true;
        const auto put = [&](U64 i) {
            const host::SampleSpool::Item m = markers.At(i);
            if (!first) json += ',';
            first = false;
            json += "[" + Num(m.sample) + "," + Num(m.tag) + "]";
        };
        if (b - a <= cols) {
            for (U64 i = a; i < b; ++i) put(i);
        } else {
            U64 i = a;
            for (U64 c = 0; c < cols && i < b; ++c) {
                // Jumps to the first marker at or after the column's start; std::max keeps the
                // position from falling back. A marker that was sent lies before the next column's
                // start, so the next jump passes it and it is not sent twice.
                i = std::max(i, markers.CountBefore(column_start(c)));
                if (i < b && markers.At(i).sample < column_start(c + 1)) put(i);
            }
        }
        json += "]}";
    }
    json += "]";
    // Frames: each with its texts when they can be told apart, else per column.
    const U64 fa = mIndex.HasResults() ? mIndex.FirstFrameEndingFrom(from) : 0;
    const U64 fb = mIndex.HasResults() ? mIndex.FirstFrameStartingAfter(to) : 0;
    json += ",\"frames\":{\"first\":" + Num(fa) + ",\"count\":" + Num(fb > fa ? fb - fa : 0);
    // With 1000 columns, up to 333 frames are sent one by one. An empty range takes this branch
    // too and gives empty arrays.
    if (fb <= fa || fb - fa <= cols / 3) {
        TextTable texts;
        std::string start = "[", end = "[", flags = "[";
        std::map<std::string, std::string> bubbles;
        for (U64 i = fa; i < fb; ++i) {
            const Frame frame = mIndex.FrameAt(i);
            const char* comma = i > fa ? "," : "";
            start += comma + Num(frame.start_sample);
            end += comma + Num(frame.end_sample);
            flags += comma + Num(frame.flags);
            for (const ServedLine& line : lines) {
                // Only the data lines that are in use carry bubbles.
                if (!line.index || (line.label != "MOSI" && line.label != "MISO")) continue;
                // Stores an id into `texts` in place of the strings, so frames with equal texts
                // share one entry. Each line gets one id per frame, in the same order as `start`
                // and `end`.
                bubbles[line.label] +=
                    comma + Num(texts.Intern(mIndex.BubbleTexts(i, line.channel)));
            }
        }
        json += ",\"start\":" + start + "],\"end\":" + end + "],\"flags\":" + flags + "]";
        json += ",\"bubbles\":{";
        bool first = true;
        for (const auto& [label, ids] : bubbles) {
            if (!first) json += ',';
            first = false;
            json += JsonQuoted(label) + ":[" + ids + "]";
        }
        json += "},\"texts\":" + texts.Json();
    } else {
        std::string counts = "[", errors = "[";
        U64 i = fa;
        for (U64 c = 0; c < cols; ++c) {
            // The - 1 gives the last sample before the next column. With from 1000 and spp 2,
            // column 0 counts the frames that start by sample 1001, including one that began
            // before the view and reaches into it.
            const U64 next = std::min(fb, mIndex.FirstFrameStartingAfter(column_start(c + 1) - 1));
            const U64 n = next > i ? next - i : 0;
            const bool error = next > i && mIndex.AnyErrorFrame(i, next);
            counts += (c > 0 ? "," : "") + Num(n);
            errors += (c > 0 ? "," : "") + std::string(error ? "1" : "0");
            // A column in which no further frame starts counts 0 and leaves the position where it
            // was.
            i = std::max(i, next);
        }
        json += ",\"columns\":" + counts + "],\"errors\":" + errors + "]";
    }
    json += "}";
    // Packets over the range, each when they can be told apart.
    const U64 pa = mIndex.FirstPacketEndingFrom(fa);
    U64 pb = pa;
    // Stops as soon as there are too many to draw, so a wide view does not walk all packets. With
    // 1000 columns it ends at 501, which is over 500 and makes the answer dense.
    while (pb < mIndex.PacketCount() && mIndex.PacketAt(pb).first_frame < fb && pb - pa <= cols / 2)
        ++pb;
    json += ",\"packets\":{";
    if (pb - pa > cols / 2) {
        json += "\"dense\":true}";
    } else {
        std::string ids = "[", start = "[", end = "[";
        for (U64 p = pa; p < pb; ++p) {
            const ServeIndex::PacketEntry packet = mIndex.PacketAt(p);
            const char* comma = p > pa ? "," : "";
            ids += comma + Num(p);
            // A packet runs from the start of its first frame to the end of its last, so it may
            // reach beyond the view on either side.
            start += comma + Num(mIndex.FrameAt(packet.first_frame).start_sample);
            end += comma + Num(mIndex.FrameAt(packet.last_frame).end_sample);
        }
        json += "\"ids\":" + ids + "],\"start\":" + start + "],\"end\":" + end + "]}";
    }
    HttpResponse response;
    response.body = json + "}";
    return response;
}

// Gives a slice of the frame table, and with `at` also the row to scroll to for a sample. The
// total is read once, so the rows stay within the number reported even while the decode adds
// frames.
HttpResponse ServeApi::Frames(const HttpRequest& request) {
    const U64 total = mIndex.FrameCount();
    std::string json = "{\"total\":" + Num(total);
    json += std::string(",\"done\":") + (mState.done.load() ? "true" : "false");
    if (request.query.count("at") != 0) {
        // The frame that holds the sample, or else the first after it.
        const U64 at = QueryNumber(request.query, "at", 0, kMaxSample);
        // The index can be one past the last frame when the sample lies after them all; it is then
        // held to the last row. With 50 frames that is 49, and with none it is 0.
        json +=
            ",\"at\":" + Num(total == 0 ? 0 : std::min(total - 1, mIndex.FirstFrameEndingFrom(at)));
    }
    const U64 from = QueryNumber(request.query, "from", 0, kMaxSample, 0);
    const U64 count = QueryNumber(request.query, "count", 0, kMaxRows, 100);
    json += ",\"frames\":[";
    const host::Capture& capture = mIndex.Capture();
    bool mosi = false, miso = false;
    for (const ServedLine& line : mIndex.Lines()) {
        // A line that is not in use gets null in every row, which differs from a word of value 0.
        if (line.label == "MOSI") mosi = line.index.has_value();
        if (line.label == "MISO") miso = line.index.has_value();
    }
    for (U64 i = from; i < total && i < from + count; ++i) {
        const Frame frame = mIndex.FrameAt(i);
        const std::optional<U64> packet = mIndex.PacketOf(i);
        // The words of an error frame are sent as null too; its flags and text still go out.
        const bool data = !IsError(frame);
        const std::vector<std::string> texts = mIndex.TableTexts(i);
        if (i > from) json += ',';
        json +=
            "{\"index\":" + Num(i) + ",\"start\":" + Num(frame.start_sample) +
            ",\"end\":" + Num(frame.end_sample) +
            ",\"time\":" + JsonQuoted(TimeText(capture, frame.start_sample)) +
            ",\"packet\":" + (packet ? Num(*packet) : "null") + ",\"mosi\":" +
            (mosi && data ? JsonQuoted(WordText(frame.data1, mIndex.BitsPerWord(), mIndex.Base()))
                          : "null") +
            ",\"miso\":" +
            (miso && data ? JsonQuoted(WordText(frame.data2, mIndex.BitsPerWord(), mIndex.Base()))
                          : "null") +
            ",\"flags\":" + Num(frame.flags) +
            ",\"text\":" + JsonQuoted(texts.empty() ? "" : texts.back()) + "}";
    }
    HttpResponse response;
    response.body = json + "]}";
    return response;
}

HttpResponse ServeApi::Transcript(const HttpRequest& request) const {
    const U64 from = QueryNumber(request.query, "from", 0, kMaxSample, 0);
    const U64 count = QueryNumber(request.query, "count", 0, kMaxRows, 100);
    // Checked after the numbers are read, so a malformed number gives 400 even when there is no
    // transcript.
    if (!mState.has_transcript) return JsonError(404, "no transcript: it needs both MOSI and MISO");
    // `done` read first: the lines counted after it are all of them once it holds.
    const bool done = mState.done.load();
    const TranscriptSpool& transcript = *mState.transcript;
    const U64 total = transcript.Lines().lines;
    std::string json =
        "{\"total\":" + Num(total) + ",\"done\":" + (done ? "true" : "false") + ",\"lines\":[";
    bool first = true;
    // The subtraction is made only when `from` lies before the end, as the unsigned difference
    // would wrap otherwise. With 120 lines, from 100 and count 100 read 20 lines; from 120 reads
    // none.
    for (const std::string& line :
         transcript.Read(from, total > from ? std::min(count, total - from) : 0)) {
        if (!first) json += ',';
        first = false;
        json += JsonQuoted(line);
    }
    HttpResponse response;
    response.body = json + "]}";
    return response;
}

HttpResponse ServeApi::Edges(const HttpRequest& request) const {
    const std::string label = QueryText(request.query, "line");
    const U64 from = QueryNumber(request.query, "from", 0, kMaxSample);
    const U64 to = QueryNumber(request.query, "to", 0, kMaxSample);
    if (from > to) throw BadRequest("from must not lie after to");
    for (const ServedLine& line : mIndex.Lines()) {
        if (line.label != label) continue;
        // A known line that is not in use is a 404, while a label that matches no line falls out
        // of the loop and becomes a 400.
        if (!line.index) return JsonError(404, label + " is not in use");
        host::SampleSpool::Reader reader = mIndex.EdgeReader(*line.index);
        // Taken as a difference of two running counts, so neighbouring ranges add up: 0 to 100
        // plus 100 to 200 equals 0 to 200, with no transition counted twice. Equal bounds give 0.
        const U64 edges = reader.CountThrough(to) - reader.CountThrough(from);
        HttpResponse response;
        response.body = "{\"line\":" + JsonQuoted(label) + ",\"from\":" + Num(from) +
                        ",\"to\":" + Num(to) + ",\"edges\":" + Num(edges) + "}";
        return response;
    }
    throw BadRequest("line is one of MOSI, MISO, CLOCK, ENABLE");
}

// Returns at once with the id of the new search; the hits are fetched through SearchResults.
// Starting one cancels the searches before it, whichever list they ran over.
HttpResponse ServeApi::StartSearch(const HttpRequest& request) {
    const std::string text = QueryText(request.query, "q");
    if (text.empty()) throw BadRequest("the query needs q, the text to search");
    const std::string list = QueryText(request.query, "list", "frames");
    if (list != "frames" && list != "transcript") throw BadRequest("list is frames or transcript");
    const U64 id = mSearches->Start(text, list == "transcript");
    HttpResponse response;
    response.body = "{\"id\":" + Num(id) + "}";
    return response;
}

HttpResponse ServeApi::SearchResults(const HttpRequest& request) const {
    // Ids start at 1, so 0 is refused as out of range.
    const U64 id = QueryNumber(request.query, "id", 1, kMaxSample);
    const U64 from = QueryNumber(request.query, "from", 0, kMaxSample, 0);
    const U64 count = QueryNumber(request.query, "count", 1, kMaxRows, kMaxRows);
    std::string json = mSearches->Results(id, from, count);
    // A search that is kept gives at least a JSON object, even without hits, so an empty string
    // can only mean an unknown or dropped id.
    if (json.empty()) return JsonError(404, "no such search (a newer one replaced it)");
    HttpResponse response;
    response.body = json;
    return response;
}

}  // namespace app::serve
