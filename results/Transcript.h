// One register transcript export in progress: its working state and its frame steps.
// WriteExportFile (TranscriptExport.cpp) makes one for each export and feeds it every frame.
#pragma once

#include <string>
#include <string_view>

#include "host/sdk/AnalyzerResults.h"
#include "host/types/AnalyzerTypes.h"
#include "results/TextBuffer.h"

namespace results {

class Transcript {
  public:
    Transcript(AnalyzerResults& store, void* file, U64 trigger_sample, U32 sample_rate);

    // Reads one frame as the next byte of the conversation and writes what it gives to the
    // file; `frame_count` is the count that the progress report gives. True when the user
    // cancelled at this frame.
    bool FrameStep(U64 frame_index, U64 frame_count);
    // After the last frame step: completes and writes the access that is still open.
    void Finish();

  private:
    // How the next frame is read.
    enum class State { AccessStart, CommandByte, AddressByte, WriteData, ReadData };

    void StartAccess(const Frame& frame);
    void CommandByte(const Frame& frame);
    void AddressByte(const Frame& frame);
    void WriteData(const Frame& frame);
    void ReadData(const Frame& frame);

    void AppendToLine(std::string_view text);
    // Fill to the 60th character, "> " and the description.
    void CompleteLine();
    void WriteLineText();

    AnalyzerResults& mStore;
    void* mFile;
    U64 mTriggerSample;
    U32 mSampleRate;

    std::string mLineText;
    // Characters of the current line so far, written or not, its leading line feed included.
    // 64 bits wide so that a line of a very long continuous access cannot overflow it.
    S64 mLineCount = 0;
    std::string mDescription;
    TextBuffer mPacketTag{};
    U64 mPreviousPacket = 0x00000000FFFFFFFFull;
    State mState = State::AccessStart;
    U8 mRegisterIndex = 0;
    bool mReadAccess = false;
    bool mContinuousAccess = false;
    U32 mWriteBytesLeft = 0;
    U32 mReadBytesLeft = 0;
    bool mFifoLabelPending = true;
    TextBuffer mMosiHex{};
    TextBuffer mMisoHex{};
    TextBuffer mTimeText{};
};

}  // namespace results
