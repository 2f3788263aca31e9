/*
 * Builds zip archives in memory with libzip and edits their headers byte by byte, for tests that
 * need session files with chosen content or false sizes. ZipBytes makes the archive; ClaimSizes
 * and DataOffset find an entry in such bytes through Headers.
 */
#include "tests/support/SessionFiles.h"

#include <zip.h>

#include <memory>
#include <stdexcept>
#include <utility>

#include "tests/support/Files.h"

namespace test_support {

namespace {

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// Zip fields are little-endian. The casts to unsigned char keep a byte such as 0x80 from turning
// negative and setting the upper bits.
std::uint16_t Get16(const std::string& zip, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(zip[at]) |
                                      (static_cast<unsigned char>(zip[at + 1]) << 8));
}

void Put32(std::string& zip, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Offsets of the local header (PK 3 4) and the central header (PK 1 2) of `name`.
std::pair<std::size_t, std::size_t> Headers(const std::string& zip, const std::string& name) {
    std::size_t local = std::string::npos, central = std::string::npos;
    // 46 bytes is the fixed part of a central header, 30 that of a local one; the name follows it.
    // The name's length is compared as well, so "logic-1" does not match "logic-1-1".
    for (std::size_t at = 0; at + 46 + name.size() <= zip.size(); ++at) {
        if (zip.compare(at, 4, "PK\x03\x04") == 0 && Get16(zip, at + 26) == name.size() &&
            zip.compare(at + 30, name.size(), name) == 0 && local == std::string::npos) {
            local = at;
        }
        if (zip.compare(at, 4, "PK\x01\x02") == 0 && Get16(zip, at + 28) == name.size() &&
            zip.compare(at + 46, name.size(), name) == 0 && central == std::string::npos) {
            central = at;
        }
    }
    if (local == std::string::npos || central == std::string::npos) {
        throw std::runtime_error("no zip entry " + name);
    }
    return {local, central};
}

}  // namespace

std::string ZipBytes(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) throw std::runtime_error("zip_source_buffer_create failed");
    // The archive gives up its own reference when it closes; this extra one keeps the buffer alive
    // to be read afterwards.
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr) throw std::runtime_error("zip_open_from_source failed");
    for (const ZipEntry& e : entries) {
        // libzip does not copy the data, so `entries` has to stay unchanged until zip_close has
        // read it.
        zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, 0);
        if (index < 0) {
            // The archive owns a source only once zip_file_add has succeeded.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("zip_file_add failed");
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 e.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be freed.
        zip_discard(archive);
        throw std::runtime_error("zip_close failed");
    }
    if (zip_source_open(buffer.get()) != 0) throw std::runtime_error("zip_source_open failed");
    std::string bytes;
    char chunk[4096];
    zip_int64_t n;
    while ((n = zip_source_read(buffer.get(), chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    zip_source_close(buffer.get());
    return bytes;
}

void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    WriteFile(path, ZipBytes(entries));
}

// Overwrites the sizes in both headers and leaves the data as it is, so the entry claims a size it
// need not have. The caller's archive is untouched, as `zip` is a copy.
std::string ClaimSizes(std::string zip, const std::string& name, bool compressed, bool uncompressed,
                       std::uint32_t size) {
    const auto [local, central] = Headers(zip, name);
    if (compressed) {
        Put32(zip, local + 18, size);
        Put32(zip, central + 20, size);
    }
    if (uncompressed) {
        Put32(zip, local + 22, size);
        Put32(zip, central + 24, size);
    }
    return zip;
}

std::size_t DataOffset(const std::string& zip, const std::string& name) {
    const std::size_t local = Headers(zip, name).first;
    // The extra field may differ in length between the two headers, so the local one counts. A
    // header at 0 with a 7-byte name and no extra field gives 30 + 7 + 0 = 37.
    return local + 30 + Get16(zip, local + 26) + Get16(zip, local + 28);
}

std::string SigrokMetadata(const std::map<std::string, std::string>& keys) {
    std::string text = "[global]\nsigrok version=0.5.2\n\n[device 1]\n";
    // The map yields its keys in sorted order, whatever order the test listed them in.
    for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
    return text;
}

}  // namespace test_support
