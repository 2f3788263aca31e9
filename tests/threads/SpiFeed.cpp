/*
 * Turns repeatable word values into transitions on four lines, either all at once into a finished
 * capture or gradually from a thread. Both ways use SpiWave, which carries time and line levels
 * from word to word, so equal words and packet sizes give equal transitions. The feeder's thread
 * and its callers coordinate through one mutex and condition variable.
 */
#include "SpiFeed.h"

namespace threads_test {

std::vector<SpiWord> MakeWords(size_t count) {
    std::vector<SpiWord> words;
    words.reserve(count);
    // The state must start nonzero, since the shifts and XORs would keep a zero at zero.
    U32 x = 0x2545F491u;
    for (size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        words.push_back({static_cast<U8>(x), static_cast<U8>(x >> 8)});
    }
    return words;
}

SpiWave::SpiWave(size_t words_per_packet) : mWordsPerPacket(words_per_packet) {}

void SpiWave::Set(host::Capture& capture, U32 line, BitState level, U64 at) {
    // A transition carries no level, so adding one for an unchanged bit would invert the line from
    // there on.
    if (mLevel[line] != level) capture.AddTransition(line, at);
    mLevel[line] = level;
}

// For a first word at sample 20, CS falls at 20 and the bits take 24 to 88; if the word ends its
// packet, CS rises at 92 and the next packet starts at 108.
U64 SpiWave::AddWord(host::Capture& capture, const SpiWord& word, bool last_of_all) {
    constexpr U32 kClock = 2, kEnable = 3;
    if (mInPacket == 0) {
        capture.AddTransition(kEnable, mTime);  // CS falls
        mTime += kHalfPeriod;
    }
    for (int bit = 7; bit >= 0; --bit) {
        Set(capture, 0, ((word.mosi >> bit) & 1) ? BIT_HIGH : BIT_LOW, mTime);
        Set(capture, 1, ((word.miso >> bit) & 1) ? BIT_HIGH : BIT_LOW, mTime);
        capture.AddTransition(kClock, mTime + 1);  // rises: data valid
        capture.AddTransition(kClock, mTime + 1 + kHalfPeriod);
        mTime += 2 * kHalfPeriod;
    }
    mTime += kHalfPeriod;
    if (++mInPacket == mWordsPerPacket || last_of_all) {
        capture.AddTransition(kEnable, mTime);  // CS rises
        mTime += 4 * kHalfPeriod;
        mInPacket = 0;
    }
    return mTime;
}

std::shared_ptr<host::Capture> MakeEmptySpiCapture() {
    return std::make_shared<host::Capture>(
        SpiWave::kRate,
        std::vector<host::LineInfo>{
            {"MOSI", BIT_LOW}, {"MISO", BIT_LOW}, {"CLK", BIT_LOW}, {"CS", BIT_HIGH}});
}

std::shared_ptr<host::Capture> MakeSpiCapture(const std::vector<SpiWord>& words,
                                              size_t words_per_packet) {
    auto capture = MakeEmptySpiCapture();
    SpiWave wave(words_per_packet);
    for (size_t i = 0; i < words.size(); ++i)
        wave.AddWord(*capture, words[i], i + 1 == words.size());
    capture->Finish(wave.Now() + 10);
    return capture;
}

SpiFeeder::SpiFeeder(std::shared_ptr<host::Capture> capture, std::vector<SpiWord> words,
                     size_t words_per_packet, size_t words_per_step, bool hold_end)
    : mCapture(std::move(capture)),
      mWords(std::move(words)),
      mWordsPerPacket(words_per_packet),
      mWordsPerStep(words_per_step),
      mHold(hold_end),
      mThread([this] { Run(); }) {}

SpiFeeder::~SpiFeeder() {
    // Joining first would never return while the thread is held before the last word.
    Release();
    Join();
}

void SpiFeeder::Run() {
    SpiWave wave(mWordsPerPacket);
    U64 published = 0;
    for (size_t i = 0; i < mWords.size(); ++i) {
        const bool last = i + 1 == mWords.size();
        if (last) {
            // Everything before the last word is out; the end waits for Release().
            std::unique_lock<std::mutex> lock(mMutex);
            mHeld = true;
            mChanged.notify_all();
            mChanged.wait(lock, [this] { return !mHold; });
        }
        // The next word's transitions start at the returned sample or later, so publishing up to
        // it leaves nothing earlier to add.
        published = wave.AddWord(*mCapture, mWords[i], last);
        if ((i + 1) % mWordsPerStep == 0 && !last) mCapture->PublishSamples(published);
    }
    mCapture->Finish(wave.Now() + 10);
}

void SpiFeeder::WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mHeld; });
}

void SpiFeeder::Release() {
    {
        // The flag changes under the mutex so that the thread cannot test the old value and then
        // miss the notification.
        std::lock_guard<std::mutex> lock(mMutex);
        mHold = false;
    }
    mChanged.notify_all();
}

void SpiFeeder::Join() {
    if (mThread.joinable()) mThread.join();
}

}  // namespace threads_test
