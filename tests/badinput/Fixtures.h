// Broken capture files made on the spot: sigrok sessions written with libzip, their bytes
// edited afterwards, and small VCD texts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/AnalyzerTypes.h"

namespace badinput {

// A real session from the shared captures: 16 MHz, probes 0, 1, MOSI, MISO, CLK, CS#.
extern const std::string kRealSession;

struct Entry {
    std::string name;
    std::string data;
    bool compress = true;
};
// The bytes of a zip archive holding the entries in this order.
std::string Zip(const std::vector<Entry>& entries);

// The metadata of a session with two probes, CLK and MOSI, at 1 MHz and unitsize 1, with
// `changes` applied: a key set to a value, or removed when the value is empty.
std::string Metadata(const std::map<std::string, std::string>& changes = {});
// A whole session: version, that metadata and one chunk of samples that the two probes
// decode as 8-bit words.
std::string Session(const std::map<std::string, std::string>& changes = {});

// Sets the sizes that both zip headers of entry `name` claim.
std::string ClaimSizes(std::string zip, const std::string& name, bool compressed, bool uncompressed,
                       U32 size);
// Offset of the first byte of the data of entry `name`.
size_t DataOffset(const std::string& zip, const std::string& name);

// A VCD header declaring scalar wires clk and d (codes ! and "), with their levels at #0.
extern const std::string kVcdHeader;

}  // namespace badinput
