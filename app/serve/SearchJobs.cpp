/*
 * Runs each search on its own thread, which follows the decode as it grows and collects the
 * numbers of matching rows. Start cancels the older searches and hands out an id; Results reads a
 * snapshot by that id. mMutex guards the list of jobs, and each job's own mutex guards its
 * progress and hits.
 */
#include "app/serve/SearchJobs.h"

#include <chrono>
#include <optional>
#include <string_view>

#include "app/serve/RowText.h"

namespace app::serve {

// Joining under mMutex cannot deadlock, because Run takes only the job's own mutex.
SearchJobs::~SearchJobs() {
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto& job : mJobs) Finish(*job);
}

U64 SearchJobs::Start(const std::string& text, bool transcript) {
    auto job = std::make_shared<Job>();
    job->needle = Lower(text);
    job->transcript = transcript;
    std::lock_guard<std::mutex> lock(mMutex);
    job->id = mNext++;
    // Older searches are only told to stop here, without waiting. The hits they have found stay
    // readable until they are dropped.
    for (auto& older : mJobs) older->cancel.store(true);
    while (mJobs.size() >= kKeptJobs) {
        // The front job is the oldest. It must be joined before it goes, since destroying a
        // joinable std::thread ends the program.
        Finish(*mJobs.front());
        mJobs.erase(mJobs.begin());
    }
    job->thread = std::thread([this, job] { Run(*job); });
    mJobs.push_back(job);
    return job->id;
}

std::string SearchJobs::Results(U64 id, U64 from, U64 most) const {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& job : mJobs) {
        if (job->id != id) continue;
        std::lock_guard<std::mutex> hits_lock(job->mutex);
        std::string json = "{\"id\":" + Num(id) + ",\"done\":" + (job->done ? "true" : "false") +
                           ",\"count\":" + Num(job->count) + ",\"scanned\":" + Num(job->scanned) +
                           ",\"hits\":[";
        for (U64 i = from; i < job->hits.size() && i < from + most; ++i) {
            if (i > from) json += ',';
            json += Num(job->hits[i]);
        }
        return json + "]}";
    }
    return {};
}

void SearchJobs::Finish(Job& job) {
    job.cancel.store(true);
    if (job.thread.joinable()) job.thread.join();
}

void SearchJobs::Hit(Job& job, U64 row, U64 scanned) {
    std::lock_guard<std::mutex> lock(job.mutex);
    ++job.count;
    // `count` goes on rising past kMostHitsKept, so it can exceed the number of hits that can be
    // fetched.
    if (job.hits.size() < kMostHitsKept) job.hits.push_back(row);
    job.scanned = scanned;
}

std::string SearchJobs::FrameRow(U64 i) {
    const Frame frame = mIndex.FrameAt(i);
    const std::optional<U64> packet = mIndex.PacketOf(i);
    const std::vector<std::string> texts = mIndex.TableTexts(i);
    std::string row = Num(i) + " " + (packet ? Num(*packet) : "") + " " +
                      TimeText(mIndex.Capture(), frame.start_sample) + " " +
                      (texts.empty() ? "" : texts.back());
    if (IsError(frame)) row += " · error";
    // Lower case, because Start lowers the needle too.
    return Lower(row);
}

void SearchJobs::Run(Job& job) {
    U64 at = 0;
    while (!job.cancel.load()) {
        // Read before the counts below. If the decode ends in between, this pass still sees false
        // and another pass picks up the last rows.
        const bool finished = mState.done.load();
        U64 count = 0;
        if (job.transcript) {
            // The lines written so far; all of them once the decode is done.
            const TranscriptSpool::Count lines = mState.transcript->Lines();
            count = lines.lines;
            mState.transcript->ForEachLine(at, count, [&](U64 i, std::string_view text, bool) {
                if (job.cancel.load()) return false;
                if (Lower(std::string(text)).find(job.needle) != std::string::npos) {
                    Hit(job, i, i + 1);
                }
                // Moves on only once the line has been compared, so the next pass resumes after
                // it.
                at = i + 1;
                // Progress is published once every 1024 lines, to keep locking rare.
                if ((at & 1023) == 0) {
                    std::lock_guard<std::mutex> lock(job.mutex);
                    job.scanned = at;
                }
                return true;
            });
        } else if (mIndex.HasResults()) {
            count = mIndex.FrameCount();
            for (; at < count && !job.cancel.load(); ++at) {
                if (FrameRow(at).find(job.needle) != std::string::npos) Hit(job, at, at + 1);
                if ((at & 1023) == 0) {
                    std::lock_guard<std::mutex> lock(job.mutex);
                    job.scanned = at;
                }
            }
        }
        {
            std::lock_guard<std::mutex> lock(job.mutex);
            job.scanned = at;
            if (finished && at >= count) {
                job.done = true;
                return;
            }
        }
        // Caught up with the decoder: wait for more rows. A cancel is noticed after this pause at
        // the latest.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace app::serve
