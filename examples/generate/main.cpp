// quobe-make-sample OUTPUT.sr: writes the bundled sample capture, a host processor's
// conversation with the reader chip (see examples/README.md), as a sigrok session.
#include <cstdio>
#include <exception>
#include <string>

#include "capture/CaptureError.h"
#include "capture/CaptureWriter.h"
#include "examples/generate/ArchiveTimes.h"
#include "examples/generate/ReaderConversation.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quobe-make-sample OUTPUT.sr\n");
        return 2;
    }
    const std::string path = argv[1];
    try {
        const auto capture = sample::DrawReaderConversation();
        capture::WriteSigrok(path, *capture);
        sample::FixArchiveTimes(path);
    } catch (const capture::CaptureError& error) {
        std::fprintf(stderr, "quobe-make-sample: error: %s: %s\n", path.c_str(), error.what());
        // 2 for a capture that no session can hold (as for bad usage), 1 when the file
        // cannot be written.
        return error.Kind() == capture::ErrorKind::Malformed ? 2 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quobe-make-sample: error: %s: %s\n", path.c_str(), error.what());
        return 1;
    }
    return 0;
}
