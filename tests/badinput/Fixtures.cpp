#include "Fixtures.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace badinput {

const std::string kRealSession =
    std::string(QUOBE_SHARED_DIR) +
    "/captures/sigrok-dumps/spi/allmodes/spi_0x35_cpol0_cpha0_trigger_cs_falling_ok.sr";

const std::string kVcdHeader =
    "$timescale 1 ns $end\n"
    "$var wire 1 ! clk $end\n"
    "$var wire 1 \" d $end\n"
    "$enddefinitions $end\n"
    "#0\n0!\n0\"\n";

namespace {

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

U16 Get16(const std::string& zip, size_t at) {
    return static_cast<U16>(static_cast<U8>(zip[at]) | (static_cast<U8>(zip[at + 1]) << 8));
}

void Put32(std::string& zip, size_t at, U32 value) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Offsets of the local header (PK 3 4) and the central header (PK 1 2) of `name`.
std::pair<size_t, size_t> Headers(const std::string& zip, const std::string& name) {
    size_t local = std::string::npos, central = std::string::npos;
    for (size_t at = 0; at + 46 + name.size() <= zip.size(); ++at) {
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

std::string Zip(const std::vector<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) throw std::runtime_error("zip_source_buffer_create failed");
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr) throw std::runtime_error("zip_open_from_source failed");
    for (const Entry& e : entries) {
        zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, 0);
        if (index < 0) throw std::runtime_error("zip_file_add failed");
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 e.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
    if (zip_source_open(buffer.get()) != 0) throw std::runtime_error("zip_source_open failed");
    std::string bytes;
    char chunk[4096];
    zip_int64_t n;
    while ((n = zip_source_read(buffer.get(), chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<size_t>(n));
    }
    zip_source_close(buffer.get());
    return bytes;
}

std::string Metadata(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> keys{{"capturefile", "logic-1"}, {"samplerate", "1 MHz"},
                                            {"unitsize", "1"},          {"total probes", "2"},
                                            {"probe1", "CLK"},          {"probe2", "MOSI"}};
    for (const auto& [key, value] : changes) {
        if (value.empty()) {
            keys.erase(key);
        } else {
            keys[key] = value;
        }
    }
    std::string text = "[global]\nsigrok version=0.5.2\n\n[device 1]\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
    return text;
}

std::string Session(const std::map<std::string, std::string>& changes) {
    // Clock on bit 0, MOSI on bit 1: the words 0xA5 and 0x3C, one sample per half period.
    std::string samples(4, '\0');
    for (const U8 word : {U8{0xA5}, U8{0x3C}}) {
        for (int bit = 7; bit >= 0; --bit) {
            const char mosi = static_cast<char>(((word >> bit) & 1) << 1);
            samples += mosi;
            samples += static_cast<char>(mosi | 1);
        }
    }
    samples += std::string(4, '\0');
    return Zip({{"version", "2"}, {"metadata", Metadata(changes)}, {"logic-1-1", samples}});
}

std::string ClaimSizes(std::string zip, const std::string& name, bool compressed, bool uncompressed,
                       U32 size) {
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

size_t DataOffset(const std::string& zip, const std::string& name) {
    const size_t local = Headers(zip, name).first;
    return local + 30 + Get16(zip, local + 26) + Get16(zip, local + 28);
}

}  // namespace badinput
