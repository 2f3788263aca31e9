/*
 * Builds, in memory, a small VCD header and a sigrok session that tests can vary. Session zips a
 * version, the text from Metadata and a generated sample chunk; callers write the bytes to disk.
 */
#include "Fixtures.h"

namespace badinput {

const std::string kVcdHeader =
    "$timescale 1 ns $end\n"
    "$var wire 1 ! clk $end\n"
    "$var wire 1 \" d $end\n"
    "$enddefinitions $end\n"
    "#0\n0!\n0\"\n";

std::string Metadata(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> keys{{"capturefile", "logic-1"}, {"samplerate", "1 MHz"},
                                            {"unitsize", "1"},          {"total probes", "2"},
                                            {"probe1", "CLK"},          {"probe2", "MOSI"}};
    for (const auto& [key, value] : changes) {
        if (value.empty()) {
            keys.erase(key);
        } else {
            // Keys outside the defaults are added too, such as probe3.
            keys[key] = value;
        }
    }
    return test_support::SigrokMetadata(keys);
}

std::string Session(const std::map<std::string, std::string>& changes) {
    // Clock on bit 0, MOSI on bit 1: the words 0xA5 and 0x3C, one sample per half period.
    std::string samples(4, '\0');
    for (const U8 word : {U8{0xA5}, U8{0x3C}}) {
        // Most significant bit first, MOSI set before the clock rises: bit 7 of 0xA5 is 1, giving
        // samples 2, then 3.
        for (int bit = 7; bit >= 0; --bit) {
            const char mosi = static_cast<char>(((word >> bit) & 1) << 1);
            samples += mosi;
            samples += static_cast<char>(mosi | 1);
        }
    }
    samples += std::string(4, '\0');
    return ZipBytes({{"version", "2"}, {"metadata", Metadata(changes)}, {"logic-1-1", samples}});
}

}  // namespace badinput
