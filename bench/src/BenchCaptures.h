// Captures for the benchmarks: the generator's SPI traffic (see gen-capture/SpiTraffic.h)
// turned into the host's line model in memory, and written once as files to read back.
#pragma once

#include <memory>
#include <string>

#include "host/model/Capture.h"

namespace bench {

inline constexpr U32 kBenchSampleRate = 16'000'000;
// Lines of the traffic, as the generator numbers them.
inline constexpr U32 kMosiLine = 0;
inline constexpr U32 kMisoLine = 1;
inline constexpr U32 kClockLine = 2;
inline constexpr U32 kSelectLine = 3;

// `samples` samples of SPI traffic, scanned by the capture reader's own scanner. The same
// length always gives the same capture (and the same one as gen-capture's default seed).
std::shared_ptr<host::Capture> SpiCapture(U64 samples);

// Total transitions of all lines.
U64 EdgeCount(const host::Capture& capture);

// A file holding SpiCapture(samples) in the format of `extension` (".sr" or ".vcd"),
// written once per process in a temporary folder that is removed at exit.
const std::string& SpiCaptureFile(U64 samples, const std::string& extension);

U64 FileSize(const std::string& path);

}  // namespace bench
