// The JSON API of `quobe-spi serve` (documented in view/README.md): the page and its
// script, the decode's status, the view of a range at the screen's resolution, the frame
// table, the transcript and the search over the whole capture.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "app/serve/HttpServer.h"
#include "app/serve/ServeIndex.h"
#include "app/serve/TranscriptSpool.h"

namespace app::serve {

class SearchJobs;

// What the decode tells the page as it goes; set by the command, read by the API.
struct DecodeState {
    std::string title;
    bool live = false;
    std::atomic<U64> progress{0};
    std::atomic<bool> done{false};
    mutable std::mutex mutex;  // guards what follows
    std::string error;
    std::vector<std::string> warnings;
    bool has_transcript = false;
    // The plug-in's export as the decode writes it (not owned; set before the server
    // starts when has_transcript holds).
    const TranscriptSpool* transcript = nullptr;
};

// Bounds of the requests.
inline constexpr U64 kMaxColumns = 4096;
inline constexpr U64 kMaxRows = 1000;
inline constexpr U64 kMaxSample = U64{1} << 53;

class ServeApi {
  public:
    ServeApi(ServeIndex& index, DecodeState& state, std::string token);
    ~ServeApi();
    HttpResponse Answer(const HttpRequest& request);
    // What answers /api/export (WindowExport); without one, the export is refused.
    void SetExport(HttpServer::Handler answer) { mExport = std::move(answer); }

  private:
    HttpResponse Page() const;
    HttpResponse Status() const;
    HttpResponse ViewRange(const HttpRequest& request);
    HttpResponse Frames(const HttpRequest& request);
    HttpResponse Transcript(const HttpRequest& request) const;
    HttpResponse Edges(const HttpRequest& request) const;
    HttpResponse StartSearch(const HttpRequest& request);
    HttpResponse SearchResults(const HttpRequest& request) const;

    ServeIndex& mIndex;
    DecodeState& mState;
    std::string mToken;
    std::unique_ptr<SearchJobs> mSearches;
    HttpServer::Handler mExport;
};

}  // namespace app::serve
