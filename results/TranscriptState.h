// The working state of one register transcript export and its frame steps. Everything here
// lives for one call of WriteExportFile.
#pragma once

#include <string>
#include <string_view>

#include "host/AnalyzerResults.h"
#include "host/AnalyzerTypes.h"
#include "results/TextBuffer.h"

namespace results {

class Transcript {
  public:
    Transcript(AnalyzerResults& store, void* file, U64 trigger_sample, U32 sample_rate,
               U64 frame_count);

    // Reads one frame as the next byte of the conversation and writes what it gives to the
    // file. True when the user cancelled at this frame.
    bool FrameStep(U64 frame_index);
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

    AnalyzerResults& store_;
    void* file_;
    U64 trigger_sample_;
    U32 sample_rate_;
    U64 frame_count_;

    std::string line_text_;
    // Characters of the current line so far, written or not, its leading line feed included.
    // 64 bits wide so that a line of a very long continuous access cannot overflow it.
    S64 line_count_ = 0;
    std::string description_;
    TextBuffer packet_tag_{};
    U64 previous_packet_ = 0x00000000FFFFFFFFull;
    State state_ = State::AccessStart;
    U8 register_index_ = 0;
    bool read_access_ = false;
    bool continuous_access_ = false;
    U32 write_bytes_left_ = 0;
    U32 read_bytes_left_ = 0;
    bool fifo_label_pending_ = true;
    TextBuffer mosi_hex_{};
    TextBuffer miso_hex_{};
    TextBuffer time_text_{};
};

}  // namespace results
