// The libFuzzer entry point of one target, chosen at build time (QUOBE_FUZZ_TARGET).
#include <cstddef>
#include <cstdint>

#include "fuzz/Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::QUOBE_FUZZ_TARGET(data, size);
}
