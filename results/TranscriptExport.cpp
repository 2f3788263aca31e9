// The register transcript export: the capture read as a host processor's conversation with
// the NFC/RFID reader chip, one line per chip command or register access.
//
// In: data frames whose MOSI word is a command byte (bit 7 set) or a register address byte
// (bit 7 clear; bit 6 read, bit 5 continuous) followed by the access's data bytes, MOSI for a
// write and MISO for a read; every packet starts a new access. Out: lines that each begin
// with a line feed: the packet tag ("[0004]" on a packet's first line, "[    ]" on later
// lines, "[????]" for a frame in no packet), the time of the access's first frame, its bytes
// in hex, blanks to the 60th character, "> " and the description, whose register texts start
// at its 61st character. A single read of the IRQ status register at 1 MHz (the line ends in
// one more blank after "[End Of TX]"):
//
// clang-format off
//   [0000] 0.000100           4C 80                            > ReadRegister();                                             IRQStatus=[End Of TX]
// clang-format on
//
// When a data line is not in use the comma-separated form (CsvExport.cpp) is written instead.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "chip/ChipDictionary.h"
#include "host/FrameFlags.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "results/ExportFile.h"
#include "results/QuobeSPIAnalyzerResults.h"
#include "results/RegisterTexts.h"
#include "results/TranscriptState.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace results {
namespace {

// A shorter time text is filled with blanks to this width; one more blank follows it.
constexpr std::size_t kTimeFieldWidth = 18;
// "> " starts at the 60th character of a line, counted with its leading line feed.
constexpr S64 kMarkerColumn = 60;

constexpr U32 kContinuousByteCount = 0xFFFFFFFF;

// The low 32 bits of the word in upper-case hex, at least two digits (as "%02X" writes it),
// by hand: this runs twice for every frame of a transcript.
void FormatHex(U64 word, TextBuffer& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const U32 value = static_cast<U32>(word);
    std::size_t digits = 2;
    while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
    for (std::size_t i = 0; i < digits; ++i) {
        text[digits - 1 - i] = kDigits[(value >> (4 * i)) & 0xF];
    }
    text[digits] = '\0';
}

void SetText(TextBuffer& buffer, const char* text) {
    const std::size_t length = std::min(std::strlen(text), buffer.size() - 1);
    std::memcpy(buffer.data(), text, length);
    buffer[length] = '\0';
}

U8 LowByte(U64 word) {
    return static_cast<U8>(word & 0xFF);
}

}  // namespace

Transcript::Transcript(AnalyzerResults& store, void* file, U64 trigger_sample, U32 sample_rate,
                       U64 frame_count)
    : store_(store),
      file_(file),
      trigger_sample_(trigger_sample),
      sample_rate_(sample_rate),
      frame_count_(frame_count) {}

bool Transcript::FrameStep(U64 frame_index) {
    // A frame that starts an access is read twice: the first pass opens the access's line,
    // the second reads the frame as the access's first byte.
    Frame frame;
    for (;;) {
        frame = store_.GetFrame(frame_index);
        if ((frame.flags & kFrameNoDataFlag) != 0) return false;

        const U64 packet_id = store_.GetPacketContainingFrameSequential(frame_index);
        if (packet_id == INVALID_RESULT_INDEX) {
            SetText(packet_tag_, "[????]");
        } else if (packet_id != previous_packet_) {
            std::snprintf(packet_tag_.data(), packet_tag_.size(), "[%04" PRIX32 "]",
                          static_cast<U32>(packet_id));
            previous_packet_ = packet_id;
            state_ = State::AccessStart;
            if (!description_.empty()) CompleteLine();
        }

        FormatHex(frame.data1, mosi_hex_);
        FormatHex(frame.data2, miso_hex_);

        if (state_ != State::AccessStart) break;
        StartAccess(frame);
    }

    switch (state_) {
        case State::CommandByte:
            CommandByte(frame);
            break;
        case State::AddressByte:
            AddressByte(frame);
            break;
        case State::WriteData:
            WriteData(frame);
            break;
        case State::ReadData:
            ReadData(frame);
            break;
        case State::AccessStart:  // left by StartAccess in all cases
            break;
    }

    if (state_ == State::AccessStart && !description_.empty()) CompleteLine();
    WriteLineText();
    return store_.UpdateExportProgressAndCheckForCancel(frame_index, frame_count_);
}

void Transcript::Finish() {
    if (description_.empty()) return;
    CompleteLine();
    WriteLineText();
}

void Transcript::StartAccess(const Frame& frame) {
    read_access_ = (frame.data1 & 0x40) != 0;
    continuous_access_ = (frame.data1 & 0x20) != 0;
    state_ = (frame.data1 & 0x80) != 0 ? State::CommandByte : State::AddressByte;

    FormatTime(frame.start_sample, trigger_sample_, sample_rate_, time_text_);

    line_text_ += '\n';
    line_count_ = 1;
    AppendToLine(packet_tag_.data());
    AppendToLine(" ");

    const std::string_view time = time_text_.data();
    AppendToLine(time);
    AppendToLine(" ");
    if (time.size() < kTimeFieldWidth) {
        AppendToLine(std::string(kTimeFieldWidth - time.size(), ' '));
    }

    SetText(packet_tag_, "[    ]");
}

void Transcript::CommandByte(const Frame& frame) {
    description_ += "SendCommand( ";
    description_ += chip::CommandName(LowByte(frame.data1));
    description_ += " ); ";
    AppendToLine(mosi_hex_.data());
    AppendToLine(" ");
    state_ = State::AccessStart;
}

void Transcript::AddressByte(const Frame& frame) {
    register_index_ = static_cast<U8>(frame.data1 & 0x1F);
    if (continuous_access_) description_ += "Continuous";

    const U32 byte_count = continuous_access_ ? kContinuousByteCount : 1;
    if (read_access_) {
        read_bytes_left_ = byte_count;
        write_bytes_left_ = 0;
        description_ += "ReadRegister(); ";
        fifo_label_pending_ = true;
        state_ = State::ReadData;
    } else {
        write_bytes_left_ = byte_count;
        read_bytes_left_ = 0;
        description_ += "WriteRegister(); ";
        state_ = State::WriteData;
    }
    AppendToLine(mosi_hex_.data());
    AppendToLine(" ");
}

void Transcript::WriteData(const Frame& frame) {
    AppendToLine(mosi_hex_.data());
    AppendToLine(" ");
    --write_bytes_left_;

    FillDescription(description_);
    AppendWriteText(description_, register_index_, mosi_hex_.data(), LowByte(frame.data1));
    if (register_index_ < chip::kFifoRegister) ++register_index_;

    if (write_bytes_left_ == 0) state_ = State::AccessStart;
}

void Transcript::ReadData(const Frame& frame) {
    const U8 value = LowByte(frame.data2);
    AppendToLine(miso_hex_.data());
    AppendToLine(" ");
    --read_bytes_left_;

    switch (register_index_) {
        case chip::kIrqStatusRegister:
            FillDescription(description_);
            AppendIrqStatusText(description_, value);
            register_index_ = chip::kIrqStatusRegister + 1;
            break;
        case chip::kTargetProtocolRegister:
            FillDescription(description_);
            AppendTargetProtocolText(description_, value);
            register_index_ = chip::kTargetProtocolRegister + 1;
            break;
        case chip::kFifoRegister:
            // The FIFO label stands once per read access, before its first FIFO byte.
            if (fifo_label_pending_) {
                FillDescription(description_);
                description_ += "FIFO I/O register=";
            }
            description_ += miso_hex_.data();
            description_ += "; ";
            fifo_label_pending_ = false;
            break;
        default:
            FillDescription(description_);
            AppendReadText(description_, register_index_, miso_hex_.data(), value);
            ++register_index_;
            break;
    }

    if (read_bytes_left_ == 0) state_ = State::AccessStart;
}

void Transcript::AppendToLine(std::string_view text) {
    line_text_ += text;
    line_count_ += static_cast<S64>(text.size());
}

void Transcript::CompleteLine() {
    if (line_count_ < kMarkerColumn) {
        line_text_.append(static_cast<std::size_t>(kMarkerColumn - line_count_), ' ');
    }
    line_text_ += "> ";
    line_text_ += description_;
    description_.clear();
}

void Transcript::WriteLineText() {
    AppendText(file_, line_text_);
    line_text_.clear();
}

}  // namespace results

void QuobeSPIAnalyzerResults::WriteExportFile(const char* file_name, DisplayBase display_base,
                                              U32 /*export_option_id*/) {
    if (settings->mosi_channel == UndefinedChannel() ||
        settings->miso_channel == UndefinedChannel()) {
        WriteCsvExportFile(file_name, display_base);
        return;
    }

    void* file = AnalyzerHelpers::StartFile(file_name, false);
    const U64 trigger_sample = analyzer->GetTriggerSample();
    const U32 sample_rate = analyzer->GetSampleRate();
    const U64 frame_count = GetNumFrames();

    results::Transcript transcript(*this, file, trigger_sample, sample_rate, frame_count);
    for (U64 frame_index = 0; frame_index < frame_count; ++frame_index) {
        if (transcript.FrameStep(frame_index)) {
            AnalyzerHelpers::EndFile(file);
            return;
        }
    }
    transcript.Finish();

    UpdateExportProgressAndCheckForCancel(frame_count, frame_count);
    AnalyzerHelpers::EndFile(file);
}
