// Cancelling an export from another thread, as the user's interrupt does: the export's
// progress check reads a flag that another thread sets, the export stops (and with it the
// host's thread that writes the file), and the file it was to replace keeps its old
// content, with nothing left beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "SpiFeed.h"
#include "host/run/Session.h"
#include "host/sdk/HostDiagnostics.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"

namespace threads_test {
namespace {

// The interrupt: set by one thread, read by the export's progress check on another. The
// check at frame `ask_at` waits until the flag is set, so the export is certainly under way
// (and its file partly written) when it is.
class Interrupt {
  public:
    explicit Interrupt(U64 ask_at) : mAskAt(ask_at) {}

    bool Check(U64 completed) {
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mAsked && completed >= mAskAt) {
            mAsked = true;
            mChanged.notify_all();
            mChanged.wait(lock, [this] { return mSet.load(); });
        }
        return mSet.load();
    }
    void SetOnceAsked() {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mAsked; });
        mSet.store(true);
        mChanged.notify_all();
    }

  private:
    const U64 mAskAt;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mAsked = false;
    std::atomic<bool> mSet{false};
};

class ExportCancel : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { test_support::WriteFile(target, "old export\n"); }

    test_support::ScratchDir dir;
    std::string target = dir.File("decoded.txt");
};

TEST_P(ExportCancel, InterruptFromAnotherThreadKeepsTheOldFile) {
    const bool both_lines = GetParam();  // the transcript; else the comma-separated form
    QuobeSPIAnalyzer analyzer;
    QuobeSPIAnalyzerSettings& s = *analyzer.settings;
    s.mosi_channel = Channel(CAPTURE_DEVICE_ID, 0);
    s.miso_channel = both_lines ? Channel(CAPTURE_DEVICE_ID, 1) : UndefinedChannel();
    s.clock_channel = Channel(CAPTURE_DEVICE_ID, 2);
    s.enable_channel = Channel(CAPTURE_DEVICE_ID, 3);
    host::Session session(analyzer);
    // Enough words for several megabytes of export, which the host writes to the file on a
    // thread of its own; the interrupt comes three quarters of the way.
    constexpr size_t kWords = 60000;
    session.SetCapture(MakeSpiCapture(MakeWords(kWords), 4));
    ASSERT_TRUE(session.Run()) << session.WorkerError();

    Interrupt interrupt(kWords * 3 / 4);
    session.Results()->SetExportProgressHandler(
        [&](U64 completed, U64) { return interrupt.Check(completed); });
    std::thread user([&] { interrupt.SetOnceAsked(); });
    host::DiagnosticsScope scope(false);
    scope.SetDiscardCancelledExports(true);
    session.Results()->WriteExportFile(target.c_str(), Hexadecimal, 0);
    user.join();

    EXPECT_TRUE(scope.ExportCancelled());
    EXPECT_TRUE(scope.FileErrors().empty());
    EXPECT_EQ(test_support::ReadFile(target), "old export\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"decoded.txt"});
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportCancel, ::testing::Values(true, false),
                         [](const auto& param) { return param.param ? "Transcript" : "Csv"; });

}  // namespace
}  // namespace threads_test
