// Sigrok session files made on the spot for the reader and bad-input tests: zip archives
// built with libzip in memory, the sizes their headers claim edited afterwards, and the
// metadata text of a session. Part of QuobeTestSessionFiles, which the targets that need
// it link besides the support library.
//
//   const std::string zip = ZipBytes({{"version", "2"}, {"metadata", SigrokMetadata(keys)}});
//   WriteFile(path, ClaimSizes(zip, "metadata", false, true, 0xFFFFFFF0u));
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test_support {

struct ZipEntry {
    std::string name;
    std::string data;
    bool compress = true;
};

// The bytes of a zip archive holding the entries in this order (throws std::runtime_error).
std::string ZipBytes(const std::vector<ZipEntry>& entries);
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

// Sets the compressed and/or the uncompressed size that both headers of entry `name`
// (the local one and the one in the central directory) claim.
std::string ClaimSizes(std::string zip, const std::string& name, bool compressed, bool uncompressed,
                       std::uint32_t size);
// Offset of the first byte of the data of entry `name`.
std::size_t DataOffset(const std::string& zip, const std::string& name);

// The metadata file of a session with these keys in [device 1].
std::string SigrokMetadata(const std::map<std::string, std::string>& keys);

}  // namespace test_support
