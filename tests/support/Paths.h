// Where the tests find the built programs, the bundled sample with its lines and transcript,
// and the shared captures (../shared beside the checkout, or QUOBE_SHARED_DIR given to CMake).
#pragma once

#include <string>
#include <vector>

namespace test_support {

inline const std::string kQuobeProgram = QUOBE_BIN_DIR "/quobe-spi";

// The bundled sample, its lines and its transcript as examples/README.md gives them.
inline const std::string kSample = QUOBE_SOURCE_DIR "/examples/reader-session.sr";
inline const std::vector<std::string> kSampleFlags = {"--clock", "CLK",  "--mosi",   "MOSI",
                                                      "--miso",  "MISO", "--enable", "CS"};
inline const std::string kSampleTranscript =
    QUOBE_SOURCE_DIR "/tests/examples/golden/reader-session.txt";

inline const std::string kSpiCaptures = QUOBE_SHARED_DIR "/captures/sigrok-dumps/spi";
// A real session: 16 MHz, probes 0, 1, MOSI, MISO, CLK, CS#, SPI mode 0.
inline const std::string kRealSession =
    kSpiCaptures + "/allmodes/spi_0x35_cpol0_cpha0_trigger_cs_falling_ok.sr";

}  // namespace test_support
