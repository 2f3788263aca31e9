#include "TestFiles.h"

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "capture/EdgeWalker.h"

namespace capture_test {

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "capture-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    mPath = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(mPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(mPath, ignored);
}

std::vector<std::string> ScratchDir::List() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mPath)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) throw std::runtime_error("zip_open failed");
    for (const ZipEntry& e : entries) {
        zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, 0);
        if (index < 0) throw std::runtime_error("zip_file_add failed");
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 e.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

std::string ReadZipEntry(const std::string& path, const std::string& name) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) throw std::runtime_error("cannot open " + path);
    zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
    if (file == nullptr) {
        zip_discard(archive);
        throw std::runtime_error("no entry " + name);
    }
    std::string data;
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
        data.append(buffer, static_cast<size_t>(n));
    zip_fclose(file);
    zip_discard(archive);
    if (n < 0) throw std::runtime_error("cannot read " + name);
    return data;
}

std::vector<std::string> ZipEntryNames(const std::string& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) throw std::runtime_error("cannot open " + path);
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        names.push_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    }
    zip_discard(archive);
    return names;
}

std::string SigrokMetadata(const std::map<std::string, std::string>& keys) {
    std::string text = "[global]\nsigrok version=0.5.1\n\n[device 1]\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
    return text;
}

BitLine DecodeBit(const std::string& samples, U32 unitsize, U32 bit) {
    BitLine line;
    const size_t count = samples.size() / unitsize;
    auto level = [&](size_t s) {
        const U8 byte = static_cast<U8>(samples[s * unitsize + bit / 8]);
        return (byte >> (bit % 8)) & 1;
    };
    if (count == 0) return line;
    line.initial = level(0) ? BIT_HIGH : BIT_LOW;
    for (size_t s = 1; s < count; ++s) {
        if (level(s) != level(s - 1)) line.transitions.push_back(s);
    }
    return line;
}

std::vector<U64> Transitions(const host::Capture& capture, U32 line) {
    std::vector<U64> out;
    for (capture::EdgeWalker w(capture, line); !w.Done(); w.Advance()) out.push_back(w.Sample());
    return out;
}

std::vector<std::string> LineNames(const host::Capture& capture) {
    std::vector<std::string> names;
    for (U32 l = 0; l < capture.LineCount(); ++l) names.push_back(capture.LineName(l));
    return names;
}

std::string RandomBytes(size_t size, unsigned seed, unsigned change_one_in) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    char current = 0;
    for (size_t i = 0; i < size; ++i) {
        if (random() % change_one_in == 0) current = static_cast<char>(random());
        bytes[i] = current;
    }
    return bytes;
}

}  // namespace capture_test
