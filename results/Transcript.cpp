// The frame steps of one register transcript export (see TranscriptExport.cpp for what the
// lines look like): each data frame is read as the next byte of the conversation with the
// reader chip, and what it adds to the line goes to the file at once.
#include "results/Transcript.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "chip/ChipDictionary.h"
#include "host/types/FrameFlags.h"
#include "results/ExportFile.h"
#include "results/RegisterTexts.h"

namespace results {
namespace {

// A shorter time text is filled with blanks to this width; one more blank follows it.
constexpr std::size_t kTimeFieldWidth = 18;
// "> " starts at the 60th character of a line, counted with its leading line feed.
constexpr S64 kMarkerColumn = 60;

// The data bytes that a continuous access expects: in practice, the rest of its packet.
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

Transcript::Transcript(AnalyzerResults& store, void* file, U64 trigger_sample, U32 sample_rate)
    : mStore(store), mFile(file), mTriggerSample(trigger_sample), mSampleRate(sample_rate) {}

bool Transcript::FrameStep(U64 frame_index, U64 frame_count) {
    // A frame that starts an access is read twice: the first pass opens the access's line,
    // the second reads the frame as the access's first byte.
    Frame frame;
    for (;;) {
        frame = mStore.GetFrame(frame_index);
        if ((frame.flags & kFrameNoDataFlag) != 0) return false;

        const U64 packet_id = mStore.GetPacketContainingFrameSequential(frame_index);
        if (packet_id == INVALID_RESULT_INDEX) {
            SetText(mPacketTag, "[????]");
        } else if (packet_id != mPreviousPacket) {
            std::snprintf(mPacketTag.data(), mPacketTag.size(), "[%04" PRIX32 "]",
                          static_cast<U32>(packet_id));
            mPreviousPacket = packet_id;
            mState = State::AccessStart;
            if (!mDescription.empty()) CompleteLine();
        }

        FormatHex(frame.data1, mMosiHex);
        FormatHex(frame.data2, mMisoHex);

        if (mState != State::AccessStart) break;
        StartAccess(frame);
    }

    switch (mState) {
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

    if (mState == State::AccessStart && !mDescription.empty()) CompleteLine();
    WriteLineText();
    return mStore.UpdateExportProgressAndCheckForCancel(frame_index, frame_count);
}

void Transcript::Finish() {
    if (mDescription.empty()) return;
    CompleteLine();
    WriteLineText();
}

void Transcript::StartAccess(const Frame& frame) {
    mReadAccess = (frame.data1 & 0x40) != 0;
    mContinuousAccess = (frame.data1 & 0x20) != 0;
    mState = (frame.data1 & 0x80) != 0 ? State::CommandByte : State::AddressByte;

    FormatTime(frame.start_sample, mTriggerSample, mSampleRate, mTimeText);

    mLineText += '\n';
    mLineCount = 1;
    AppendToLine(mPacketTag.data());
    AppendToLine(" ");

    const std::string_view time = mTimeText.data();
    AppendToLine(time);
    AppendToLine(" ");
    if (time.size() < kTimeFieldWidth) {
        AppendToLine(std::string(kTimeFieldWidth - time.size(), ' '));
    }

    SetText(mPacketTag, "[    ]");
}

void Transcript::CommandByte(const Frame& frame) {
    mDescription += "SendCommand( ";
    mDescription += chip::CommandName(LowByte(frame.data1));
    mDescription += " ); ";
    AppendToLine(mMosiHex.data());
    AppendToLine(" ");
    mState = State::AccessStart;
}

void Transcript::AddressByte(const Frame& frame) {
    mRegisterIndex = static_cast<U8>(frame.data1 & 0x1F);
    if (mContinuousAccess) mDescription += "Continuous";

    const U32 byte_count = mContinuousAccess ? kContinuousByteCount : 1;
    if (mReadAccess) {
        mReadBytesLeft = byte_count;
        mWriteBytesLeft = 0;
        mDescription += "ReadRegister(); ";
        mFifoLabelPending = true;
        mState = State::ReadData;
    } else {
        mWriteBytesLeft = byte_count;
        mReadBytesLeft = 0;
        mDescription += "WriteRegister(); ";
        mState = State::WriteData;
    }
    AppendToLine(mMosiHex.data());
    AppendToLine(" ");
}

void Transcript::WriteData(const Frame& frame) {
    AppendToLine(mMosiHex.data());
    AppendToLine(" ");
    --mWriteBytesLeft;

    FillDescription(mDescription);
    AppendWriteText(mDescription, mRegisterIndex, mMosiHex.data(), LowByte(frame.data1));
    if (mRegisterIndex < chip::kFifoRegister) ++mRegisterIndex;

    if (mWriteBytesLeft == 0) mState = State::AccessStart;
}

void Transcript::ReadData(const Frame& frame) {
    const U8 value = LowByte(frame.data2);
    AppendToLine(mMisoHex.data());
    AppendToLine(" ");
    --mReadBytesLeft;

    switch (mRegisterIndex) {
        case chip::kIrqStatusRegister:
            FillDescription(mDescription);
            AppendIrqStatusText(mDescription, value);
            mRegisterIndex = chip::kIrqStatusRegister + 1;
            break;
        case chip::kTargetProtocolRegister:
            FillDescription(mDescription);
            AppendTargetProtocolText(mDescription, value);
            mRegisterIndex = chip::kTargetProtocolRegister + 1;
            break;
        case chip::kFifoRegister:
            // The FIFO label stands once per read access, before its first FIFO byte.
            if (mFifoLabelPending) {
                FillDescription(mDescription);
                mDescription += "FIFO I/O register=";
            }
            mDescription += mMisoHex.data();
            mDescription += "; ";
            mFifoLabelPending = false;
            break;
        default:
            FillDescription(mDescription);
            AppendReadText(mDescription, mRegisterIndex, mMisoHex.data(), value);
            ++mRegisterIndex;
            break;
    }

    if (mReadBytesLeft == 0) mState = State::AccessStart;
}

void Transcript::AppendToLine(std::string_view text) {
    mLineText += text;
    mLineCount += static_cast<S64>(text.size());
}

void Transcript::CompleteLine() {
    if (mLineCount < kMarkerColumn) {
        mLineText.append(static_cast<std::size_t>(kMarkerColumn - mLineCount), ' ');
    }
    mLineText += "> ";
    mLineText += mDescription;
    mDescription.clear();
}

void Transcript::WriteLineText() {
    AppendText(mFile, mLineText);
    mLineText.clear();
}

}  // namespace results
