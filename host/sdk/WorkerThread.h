// The worker thread of an analyzer, the one owner of the std::thread: Session starts it,
// and Session::Wait and Analyzer::KillThread wait for it through it.
#pragma once

#include <functional>
#include <thread>

namespace host {

class WorkerThread {
  public:
    WorkerThread() = default;
    ~WorkerThread() { Join(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `body` on a thread of its own, once the worker before it has been waited for.
    void Start(std::function<void()> body) {
        Join();
        mThread = std::thread(std::move(body));
    }
    // Waits for the worker to end; returns at once when none was started, or when asked
    // on the worker's own thread (a plug-in that ends itself from inside its worker).
    void Join() {
        if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id()) mThread.join();
    }

  private:
    std::thread mThread;
};

}  // namespace host
