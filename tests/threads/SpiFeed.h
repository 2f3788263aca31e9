// SPI traffic fed into a capture by a thread of its own, the way a file reader fills a
// capture while the worker decodes it. Lines MOSI, MISO, CLK and CS at indexes 0 to 3;
// mode 0, CS active low, 8-bit words MSB first, `words_per_packet` words per CS-active
// period. The feeder publishes after every `words_per_step` words and can be held before
// the last step (the capture's end), so that a test knows the worker cannot have finished.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/model/Capture.h"
#include "host/types/AnalyzerTypes.h"

namespace threads_test {

struct SpiWord {
    U8 mosi;
    U8 miso;
};

// `count` words of varied values, the same for the same count.
std::vector<SpiWord> MakeWords(size_t count);

// The transitions of the traffic, built word by word.
class SpiWave {
  public:
    static constexpr U32 kRate = 10'000'000;
    static constexpr U64 kHalfPeriod = 4;
    static constexpr size_t kLines = 4;

    explicit SpiWave(size_t words_per_packet);

    // Appends the transitions of the next word to `capture`; returns the sample after it.
    U64 AddWord(host::Capture& capture, const SpiWord& word, bool last_of_all);
    U64 Now() const { return mTime; }

  private:
    void Set(host::Capture& capture, U32 line, BitState level, U64 at);

    size_t mWordsPerPacket;
    size_t mInPacket = 0;
    U64 mTime = 20;
    BitState mLevel[2] = {BIT_LOW, BIT_LOW};
};

// A capture of the four lines with their levels at sample 0 (CS high), nothing published.
std::shared_ptr<host::Capture> MakeEmptySpiCapture();

// The whole traffic in a finished capture.
std::shared_ptr<host::Capture> MakeSpiCapture(const std::vector<SpiWord>& words,
                                              size_t words_per_packet);

class SpiFeeder {
  public:
    SpiFeeder(std::shared_ptr<host::Capture> capture, std::vector<SpiWord> words,
              size_t words_per_packet, size_t words_per_step, bool hold_end);
    // Releases a held end and waits for the thread.
    ~SpiFeeder();
    SpiFeeder(const SpiFeeder&) = delete;
    SpiFeeder& operator=(const SpiFeeder&) = delete;

    // Waits until everything but the held end is published.
    void WaitUntilHeld();
    // Lets the feeder publish the rest and finish the capture.
    void Release();
    // Waits for the thread to end.
    void Join();

  private:
    void Run();

    std::shared_ptr<host::Capture> mCapture;
    std::vector<SpiWord> mWords;
    size_t mWordsPerPacket;
    size_t mWordsPerStep;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHold;
    bool mHeld = false;
    std::thread mThread;
};

}  // namespace threads_test
