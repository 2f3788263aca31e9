// Files that cannot be read or are not what they claim: each gives one CaptureError of the
// right kind with a clear message, never a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "TestFiles.h"
#include "capture/CaptureReader.h"
#include "tests/support/MalformedSessions.h"

namespace capture_test {
namespace {

using capture::CaptureError;
using capture::ErrorKind;
using capture::ReadOptions;
using test_support::MetadataChanges;
using test_support::SessionSources;
using test_support::ZipBytes;

// Feeds broken, unreadable and oddly configured inputs to the capture reader and checks the kind
// and text of the error that comes back. Most inputs are made in a scratch directory, often by
// taking a good session and changing one thing. The read goes through one helper that turns the
// exception into a plain value, so tables of cases can be compared in a loop. One test goes the
// other way: sessions with false size claims still have to read correctly.
struct Failure {
    ErrorKind kind;
    std::string message;
};

// A read that succeeds gives the text "<no error>" with the kind Io, so a case that expects Io
// must also compare the message to notice that nothing was thrown. An exception of another type is
// not caught here and fails the test through gtest.
Failure ReadFailure(const std::string& path, const ReadOptions& options = {}) {
    try {
        capture::ReadCapture(path, options);
    } catch (const CaptureError& e) {
        return {e.Kind(), e.what()};
    }
    return {ErrorKind::Io, "<no error>"};
}

// The metadata of a good session, with changes: a key set to a value, or removed where the
// value is empty.
std::string Metadata(const MetadataChanges& changes) {
    // One byte per sample and two named probes. Tests that use these defaults can therefore take
    // the number of sample bytes as the number of samples.
    std::map<std::string, std::string> keys{{"capturefile", "logic-1"}, {"samplerate", "16 MHz"},
                                            {"unitsize", "1"},          {"total probes", "2"},
                                            {"probe1", "CLK"},          {"probe2", "MOSI"}};
    // Changes are applied over the defaults, so a test names just the key it breaks. {"unitsize",
    // ""} drops that key, while {"unitsize", "two"} replaces its value.
    for (const auto& [key, value] : changes) {
        if (value.empty()) {
            keys.erase(key);
        } else {
            keys[key] = value;
        }
    }
    return SigrokMetadata(keys);
}

// Files are all written while the table is built and read afterwards in the last loop. Each case
// therefore needs a file name of its own, or a later case would overwrite an earlier one.
TEST(MalformedInput, TableOfBrokenFiles) {
    ScratchDir dir;
    const std::string real = ReadFile(kRealSession);
    const std::string samples(4000, '\1');
    // For cases where the set of entries in the archive is what is wrong. The archive itself is
    // well formed.
    const auto session = [&](const std::string& file, std::vector<ZipEntry> entries) {
        const std::string path = dir.File(file);
        WriteZip(path, entries);
        return path;
    };
    // For cases where the bytes themselves are wrong, or were made in memory beforehand.
    const auto file = [&](const std::string& name, const std::string& bytes) {
        const std::string path = dir.File(name);
        WriteFile(path, bytes);
        return path;
    };
    // Gives the archive as bytes and not as a path, because the shared malformed sessions at the
    // end of the test take this function as a source and alter what it returns.
    const auto good_with = [&](const MetadataChanges& changes) {
        return ZipBytes(
            {{"version", "2"}, {"metadata", Metadata(changes)}, {"logic-1-1", samples}});
    };
    // For cases where one metadata value is wrong and everything else in the session is good.
    const auto with_metadata = [&](const std::string& name, const MetadataChanges& changes) {
        return file(name, good_with(changes));
    };
    ::mkdir(dir.File("folder.sr").c_str(), 0755);
    ::mkdir(dir.File("folder.vcd").c_str(), 0755);

    // A stored chunk that claims 2 GiB, and a deflated one with a damaged byte.
    const std::string stored = ReadFile(
        session("stored.sr",
                {{"version", "2"}, {"metadata", Metadata({})}, {"logic-1-1", samples, false}}));
    std::string corrupt = ReadFile(with_metadata("good.sr", {}));
    // An XOR with a nonzero value is sure to change the byte. The third byte of the entry's data
    // is hit, so the archive's directory stays intact and the fault shows up only when the chunk
    // is inflated.
    corrupt[DataOffset(corrupt, "logic-1-1") + 2] ^= 0x5A;

    // The path doubles as the trace label, and the message is compared in full, not searched for a
    // part.
    struct BrokenFile {
        std::string path;
        ErrorKind kind;
        std::string message;
    };
    std::vector<BrokenFile> cases = {
        {dir.File("missing.sr"), ErrorKind::Io, "cannot open: No such file or directory"},
        {dir.File("missing.vcd"), ErrorKind::Io, "cannot open: No such file or directory"},
        {dir.File("folder.sr"), ErrorKind::Io, "is a directory, not a capture file"},
        {dir.File("folder.vcd"), ErrorKind::Io, "is a directory, not a capture file"},
        {dir.File("no/such/dir.sr"), ErrorKind::Io, "cannot open: No such file or directory"},
        {file("text.sr", "hello, this is no archive\n"), ErrorKind::Malformed,
         "not a zip archive (truncated, or not a sigrok session)"},
        {file("corrupt.sr", corrupt), ErrorKind::Malformed,
         "sample chunk logic-1-1 is corrupt: Zlib error: data error"},
        {file("huge-stored.sr", ClaimSizes(stored, "logic-1-1", true, true, 0x7FFFFFF0u)),
         ErrorKind::Malformed, "not a zip archive (truncated, or not a sigrok session)"},
        {session("nometa.sr", {{"version", "2"}, {"logic-1-1", samples}}), ErrorKind::Malformed,
         "no metadata in the archive (not a sigrok session)"},
        {session("bigmeta.sr", {{"metadata", Metadata({}) + std::string(2 << 20, '#')}}),
         ErrorKind::Malformed, "metadata is larger than 1 MiB"},
        {session("nodevice.sr", {{"metadata", "[global]\nsigrok version=1\n"}}),
         ErrorKind::Malformed, "metadata has no [device 1] section"},
        {with_metadata("unitsizex.sr", {{"unitsize", "two"}}), ErrorKind::Malformed,
         "unitsize \"two\" is not a number"},
        {with_metadata("nounitsize.sr", {{"unitsize", ""}}), ErrorKind::Malformed,
         "metadata has no unitsize"},
        {with_metadata("rate0.sr", {{"samplerate", "0 Hz"}}), ErrorKind::Malformed,
         "sample rate is 0"},
        {with_metadata("noprobes.sr", {{"probe1", ""}, {"probe2", ""}}), ErrorKind::Malformed,
         "metadata names no probes"},
        {with_metadata("nocapturefile.sr", {{"capturefile", ""}}), ErrorKind::Malformed,
         "metadata has no capturefile (no logic samples)"},
        {session("nosamples.sr", {{"metadata", Metadata({})}}), ErrorKind::Malformed,
         "no samples: neither logic-1-1 nor logic-1 is in the archive"},
        {session("gap.sr",
                 {{"metadata", Metadata({})}, {"logic-1-1", samples}, {"logic-1-3", samples}}),
         ErrorKind::Malformed, "sample chunk logic-1-2 is missing"},
        {session("chunk0.sr",
                 {{"metadata", Metadata({})}, {"logic-1-0", samples}, {"logic-1-1", samples}}),
         ErrorKind::Malformed,
         "entry logic-1-0 is not a sample chunk's name: chunks are logic-1-1, logic-1-2 and so "
         "on, without leading zeros"},
        {session("chunk01.sr",
                 {{"metadata", Metadata({})}, {"logic-1-1", samples}, {"logic-1-01", samples}}),
         ErrorKind::Malformed,
         "entry logic-1-01 is not a sample chunk's name: chunks are logic-1-1, logic-1-2 and so "
         "on, without leading zeros"},
    };
    // And the broken sessions that the program's bad-input table decodes.
    const SessionSources sources{real, good_with};
    // These cases share the loop below and are expected to be Malformed, so a session that should
    // fail with another kind does not belong in that list.
    for (const test_support::MalformedSession& s : test_support::MalformedSessions()) {
        cases.push_back({file(s.file, s.bytes(sources)), ErrorKind::Malformed, s.message});
    }
    // EXPECT and not ASSERT, so that one wrong message does not hide the results of the cases
    // after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Failure failure = ReadFailure(c.path);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.kind, c.kind);
    }
}

// The counterpart of the huge stored entry in the table above: there the false size makes the
// archive unreadable, here the session must still open.
TEST(MalformedInput, ClaimedSizesAreNotTrusted) {
    // Entries that claim 4 GiB once inflated are read for what they hold: nothing is
    // allocated by the claim, and the checksum still guards the data.
    ScratchDir dir;
    const std::string samples = RandomBytes(50'000, 8, 10);
    const std::string path = dir.File("good.sr");
    WriteZip(path, {{"metadata", Metadata({})}, {"logic-1-1", samples}});
    const std::string good = ReadFile(path);
    // Both entries are tried since the metadata and the samples are each inflated, and either
    // could be sized by its claim.
    for (const char* entry : {"logic-1-1", "metadata"}) {
        SCOPED_TRACE(entry);
        const std::string claimed = dir.File(std::string("claims-") + entry + ".sr");
        // 0xFFFFFFF0 is 16 bytes short of 4 GiB, while the chunk really holds 50,000 bytes.
        WriteFile(claimed, ClaimSizes(good, entry, false, true, 0xFFFFFFF0u));
        const auto capture = capture::ReadCapture(claimed, {});
        // With a unitsize of 1 the count of samples equals the count of bytes, here 50,000.
        EXPECT_EQ(capture->SampleCount(), samples.size());
        EXPECT_EQ(Transitions(*capture, 0), DecodeBit(samples, 1, 0).transitions);
    }
}

// The file holds four good bytes, so only the options can be at fault. A zero that was given gets
// its own message, unlike an option that was left out, which is told as missing.
TEST(MalformedInput, RawOptionsOutOfRange) {
    ScratchDir dir;
    const std::string path = dir.File("samples.bin");
    WriteFile(path, "\1\2\3\4");
    const struct {
        U32 rate;
        U32 unitsize;
        const char* message;
    } cases[] = {
        {0, 1, "sample rate is 0"},
        {1000, 0, "unitsize 0 is not 1..8 bytes per sample"},
        {1000, 9, "unitsize 9 is not 1..8 bytes per sample"},
    };
    for (const auto& c : cases) {
        ReadOptions options;
        options.rate = c.rate;
        options.unitsize = c.unitsize;
        const Failure failure = ReadFailure(path, options);
        EXPECT_EQ(failure.kind, ErrorKind::Malformed);
        EXPECT_EQ(failure.message, c.message);
    }
}

TEST(MalformedInput, UnreadableFileIsAnIoError) {
    // Root can open a file whatever its mode bits say, so the read would fail on the contents
    // instead and the test would prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    ScratchDir dir;
    const std::string path = dir.File("secret.vcd");
    WriteFile(path, "$enddefinitions $end\n");
    ::chmod(path.c_str(), 0);
    const Failure failure = ReadFailure(path);
    EXPECT_EQ(failure.kind, ErrorKind::Io);
    EXPECT_EQ(failure.message, "cannot open: Permission denied");
}

TEST(MalformedInput, ReadFailureAfterOpeningIsAnIoError) {
    // Reading this process's memory from address 0 fails, though the file opens.
    ReadOptions options;
    // The path has no known extension, so the rate and unitsize are what make this a raw read.
    options.rate = 1000;
    options.unitsize = 1;
    const Failure failure = ReadFailure("/proc/self/mem", options);
    EXPECT_EQ(failure.kind, ErrorKind::Io);
    EXPECT_EQ(failure.message, "read failed: Input/output error");
}

// Each name leads to a different parser by its extension, and both get the same junk bytes.
TEST(MalformedInput, ErrorsAreOneLine) {
    ScratchDir dir;
    for (const char* name : {"a.sr", "b.vcd"}) {
        const std::string path = dir.File(name);
        // The length is passed because the text starts with a NUL, which would otherwise end the
        // string at once and leave an empty file.
        WriteFile(path, std::string("\0\n\n\r$x", 6));
        const Failure failure = ReadFailure(path);
        EXPECT_EQ(failure.kind, ErrorKind::Malformed);
        EXPECT_EQ(failure.message.find('\n'), std::string::npos) << failure.message;
    }
}

}  // namespace
}  // namespace capture_test
