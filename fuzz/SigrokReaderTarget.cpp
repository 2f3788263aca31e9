// A sigrok session. An input that starts with 'P' (as "PK", a zip archive) is read as the
// archive itself: damaged archives, bad checksums, odd entries. Any other input is a list
// of entries that this target packs into a valid archive first, so that the fuzzer reaches
// the metadata and the sample chunks behind the archive's checksums:
//
//   byte 0            bit 0: entries stored (1) or deflated (0)
//   then per entry    its name up to '\n', a 2-byte little-endian length, that many bytes
//                     of content (fewer at the end of the input)
//
// What reads is written as a session again and read back, which must give the same lines.
#include <zip.h>

#include <memory>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Targets.h"

namespace fuzz {

namespace {

constexpr size_t kMaxNameLength = 64;

struct Entry {
    std::string name;
    std::string content;
};

std::vector<Entry> ParseEntries(const U8* data, size_t size) {
    std::vector<Entry> entries;
    size_t at = 1;
    while (at < size) {
        Entry entry;
        while (at < size && data[at] != '\n' && entry.name.size() < kMaxNameLength) {
            entry.name += static_cast<char>(data[at++]);
        }
        ++at;  // the '\n'
        size_t length = 0;
        if (at < size) length = data[at++];
        if (at < size) length |= size_t{data[at++]} << 8;
        const size_t available = at < size ? size - at : 0;
        if (length > available) length = available;
        entry.content.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
        entries.push_back(std::move(entry));
    }
    return entries;
}

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The entries as the bytes of a zip archive, built in memory; empty when libzip refuses
// them (a name it does not take).
std::string Pack(const std::vector<Entry>& entries, bool store) {
    if (entries.empty()) return {};  // libzip writes no archive at all for no entries
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!buffer) Fail("zip_source_buffer_create failed");
    zip_source_keep(buffer.get());
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr) Fail("zip_open_from_source failed");
    for (const Entry& e : entries) {
        zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
        if (source == nullptr) Fail("zip_source_buffer failed");
        const zip_int64_t index =
            zip_file_add(archive, e.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return {};
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    std::string bytes;
    if (zip_source_open(buffer.get()) != 0) Fail("zip_source_open failed");
    char chunk[4096];
    zip_int64_t n;
    while ((n = zip_source_read(buffer.get(), chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<size_t>(n));
    }
    zip_source_close(buffer.get());
    if (n < 0) Fail("zip_source_read failed");
    return bytes;
}

std::shared_ptr<host::Capture> Read(const std::string& path) {
    capture::ReadOptions options;
    options.format = capture::Format::Sigrok;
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

// The writer puts each name on a line of the metadata, with line breaks made '_'.
std::string WrittenName(std::string name) {
    for (char& c : name) {
        if (c == '\n' || c == '\r') c = '_';
    }
    return name;
}

void RoundTrip(const host::Capture& capture) {
    const ScratchFile scratch(".sr");
    try {
        capture::WriteSigrok(scratch.Path(), capture);
    } catch (const capture::CaptureError& e) {
        if (e.Kind() != capture::ErrorKind::Malformed)
            Fail(std::string("sigrok write: ") + e.what());
        CheckErrorMessage(e.what());
        return;
    }
    const auto again = Read(scratch.Path());
    if (!again) Fail("sigrok round trip: the written session does not read");
    CheckSameLines(capture, *again, "sigrok round trip");
    for (U32 line = 0; line < capture.LineCount(); ++line) {
        if (WrittenName(capture.LineName(line)) != again->LineName(line)) {
            Fail("sigrok round trip: line " + std::to_string(line) + " \"" +
                 Printable(capture.LineName(line)) + "\" reads back as \"" +
                 Printable(again->LineName(line)) + "\"");
        }
    }
}

void ReadArchive(const U8* data, size_t size) {
    const MemoryFile file(data, size);
    if (const auto capture = Read(file.Path())) RoundTrip(*capture);
}

}  // namespace

int SigrokReader(const U8* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] == 'P') {
        ReadArchive(data, size);
        return 0;
    }
    const std::string zip = Pack(ParseEntries(data, size), (data[0] & 1) != 0);
    if (!zip.empty()) ReadArchive(reinterpret_cast<const U8*>(zip.data()), zip.size());
    return 0;
}

}  // namespace fuzz
