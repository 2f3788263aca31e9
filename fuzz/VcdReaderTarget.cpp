// A VCD file: read as it is and resampled to a fixed rate; what reads is written as VCD and
// read again, which must give the same lines. Read again keeping only some lines (chosen by
// the input's hash: their transitions, the others counted or dropped), the lines kept must
// be those of the whole reading, and the counts its counts.
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Targets.h"
#include "host/model/LineSelection.h"

namespace fuzz {

namespace {

constexpr U32 kResampleRate = 1'000'000;

std::shared_ptr<host::Capture> Read(const std::string& path, std::optional<U32> rate,
                                    const host::LineSelection* selection = nullptr) {
    capture::ReadOptions options;
    options.format = capture::Format::Vcd;
    options.rate = rate;
    if (selection != nullptr) {
        options.select = [selection](const host::LineNames&) { return *selection; };
    }
    try {
        auto capture = capture::ReadCapture(
            path, options, [](const std::string& warning) { CheckErrorMessage(warning); });
        CheckLineModel(*capture);
        return capture;
    } catch (const capture::CaptureError& e) {
        CheckErrorMessage(e.what());
        return nullptr;
    }
}

void RoundTrip(const host::Capture& capture) {
    const ScratchFile scratch(".vcd");
    try {
        capture::WriteVcd(scratch.Path(), capture);
    } catch (const capture::CaptureError& e) {
        // A capture that VCD cannot hold is refused with a reason; nothing else may fail.
        if (e.Kind() != capture::ErrorKind::Malformed) Fail(std::string("vcd write: ") + e.what());
        CheckErrorMessage(e.what());
        return;
    }
    const auto again = Read(scratch.Path(), std::nullopt);
    if (!again) Fail("vcd round trip: the written file does not read");
    CheckSameLines(capture, *again, "vcd round trip");
}

// Some lines by the hash (one in three, a line past the capture's end too), the others
// counted or dropped.
host::LineSelection SomeLines(const host::Capture& whole, U64 hash) {
    host::LineSelection selection;
    selection.rest = (hash & 1) ? host::LineKeeping::Count : host::LineKeeping::Nothing;
    for (U32 line = 0; line <= whole.LineCount(); ++line) {
        if (((hash >> (line % 61)) ^ line) % 3 == 0) selection.transitions.push_back(line);
    }
    return selection;
}

void ReadSelected(const std::string& path, const host::Capture& whole, U64 hash) {
    const host::LineSelection selection = SomeLines(whole, hash);
    const auto part = Read(path, std::nullopt, &selection);
    if (!part) Fail("vcd selection: a file that reads whole does not read in part");
    if (part->SampleCount() != whole.SampleCount()) Fail("vcd selection: another sample count");
    if (part->LineCount() != whole.LineCount()) Fail("vcd selection: another number of lines");
    for (U32 line = 0; line < whole.LineCount(); ++line) {
        const std::string at = "vcd selection: line " + std::to_string(line);
        if (part->LineName(line) != whole.LineName(line)) Fail(at + ": another name");
        if (part->Kept(line) != selection.Of(line)) Fail(at + ": not kept as selected");
        if (selection.Of(line) == host::LineKeeping::Nothing) {
            if (part->TransitionCount(line) != 0) Fail(at + ": counted though dropped");
            continue;
        }
        if (part->InitialLevel(line) != whole.InitialLevel(line)) Fail(at + ": another level");
        if (part->TransitionCount(line) != whole.TransitionCount(line))
            Fail(at + ": another number of transitions");
        if (selection.Of(line) != host::LineKeeping::Transitions) continue;
        host::EdgeStore::Reader a(part->Edges(line));
        host::EdgeStore::Reader b(whole.Edges(line));
        for (U64 i = 0; i < whole.TransitionCount(line); ++i) {
            if (a.Read() != b.Read()) Fail(at + ": transition " + std::to_string(i) + " moved");
        }
    }
}

}  // namespace

int VcdReader(const U8* data, size_t size) {
    const MemoryFile file(data, size);
    if (const auto capture = Read(file.Path(), std::nullopt)) {
        RoundTrip(*capture);
        ReadSelected(file.Path(), *capture, Hash(data, size));
    }
    Read(file.Path(), kResampleRate);
    return 0;
}

}  // namespace fuzz
