// The fuzz targets, one function each, so that the libFuzzer binaries (fuzz/*) and the
// corpus replay test (tests/badinput) run the same code. Each takes one input and returns 0;
// a fault aborts (see FuzzSupport.h).
//
//   SigrokReader    a sigrok session: the bytes as a zip archive, or (first byte not 'P')
//                   a list of entries that the target zips itself, so that the metadata and
//                   the sample chunks are reached past the archive's checksums
//   VcdReader       a VCD file, read as it is and resampled, then written and read back
//   RawReader       raw samples: the first byte picks the unitsize, the rest are samples,
//                   checked against a plain sample-by-sample decoding
//   SettingsString  a settings string loaded into the analyzer, then a decode of a small
//                   fixed capture, its texts and its export
//   DecodeVcd       a VCD file decoded as SPI as `quobe-spi decode` does, with its texts and
//                   its export written to /dev/null
#pragma once

#include <cstddef>

#include "host/types/AnalyzerTypes.h"

namespace fuzz {

int SigrokReader(const U8* data, size_t size);
int VcdReader(const U8* data, size_t size);
int RawReader(const U8* data, size_t size);
int SettingsString(const U8* data, size_t size);
int DecodeVcd(const U8* data, size_t size);

}  // namespace fuzz
