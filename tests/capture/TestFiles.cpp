/*
 * Supplies the expected side of the capture tests. Zip entries are read back through libzip rather
 * than the code under test, and DecodeBit turns raw samples into a level and change positions by
 * brute force. Transitions and LineNames flatten a capture into vectors, so that one EXPECT_EQ
 * compares a whole line. Nothing is shared between calls: each opens and releases its own archive.
 */
#include "TestFiles.h"

#include <zip.h>

#include <random>
#include <stdexcept>

#include "capture/EdgeWalker.h"

namespace capture_test {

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
    // A negative count is a read error. It is tested only here so that the throw cannot skip
    // releasing the two handles.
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

BitLine DecodeBit(const std::string& samples, U32 unitsize, U32 bit) {
    BitLine line;
    // Rounds down, so trailing bytes short of a whole sample are ignored.
    const size_t count = samples.size() / unitsize;
    auto level = [&](size_t s) {
        // With unitsize 2, bit 10 is bit 2 of the sample's second byte.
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
        // With change_one_in 1 the remainder is always 0, so every byte is drawn anew; larger
        // values give runs of equal bytes. It must not be 0.
        if (random() % change_one_in == 0) current = static_cast<char>(random());
        bytes[i] = current;
    }
    return bytes;
}

}  // namespace capture_test
