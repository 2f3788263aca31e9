// Searches that run over the whole capture on threads of their own (the frames' rows or the
// transcript's lines, as the page shows them); the page polls for their hits. A new search
// ends the older ones but the last few, which answer until they are dropped.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/serve/ServeApi.h"
#include "app/serve/ServeIndex.h"

namespace app::serve {

class SearchJobs {
  public:
    SearchJobs(ServeIndex& index, DecodeState& state) : mIndex(index), mState(state) {}
    ~SearchJobs();
    SearchJobs(const SearchJobs&) = delete;
    SearchJobs& operator=(const SearchJobs&) = delete;

    // Starts a search for `text` (any case) over the frames or the transcript; its id.
    U64 Start(const std::string& text, bool transcript);
    // {"id","done","count","scanned","hits":[...]} from hit `from` on, at most `most` hits,
    // or an empty string for a search that is not (or no longer) kept.
    std::string Results(U64 id, U64 from, U64 most) const;

  private:
    static constexpr std::size_t kKeptJobs = 4;
    static constexpr std::size_t kMostHitsKept = 1'000'000;

    struct Job {
        U64 id = 0;
        std::string needle;
        bool transcript = false;
        std::atomic<bool> cancel{false};
        std::mutex mutex;  // guards what follows
        bool done = false;
        U64 count = 0;
        U64 scanned = 0;
        std::vector<U64> hits;
        std::thread thread;
    };

    static void Finish(Job& job);
    void Hit(Job& job, U64 row, U64 scanned);
    // What a frame's row shows: its number, packet, start time, table text, and "error".
    std::string FrameRow(U64 i);
    void Run(Job& job);

    ServeIndex& mIndex;
    DecodeState& mState;
    mutable std::mutex mMutex;
    std::vector<std::shared_ptr<Job>> mJobs;
    U64 mNext = 1;
};

}  // namespace app::serve
