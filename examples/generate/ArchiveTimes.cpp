#include "examples/generate/ArchiveTimes.h"

#include <zip.h>

#include <ctime>
#include <stdexcept>

namespace sample {

namespace {

// Zip entries keep a local date and time without a zone. A time made from local fields
// reads back as the same fields, so the archive comes out the same in every time zone.
std::time_t FixedLocalTime() {
    std::tm fields{};
    fields.tm_year = 2024 - 1900;
    fields.tm_mon = 0;
    fields.tm_mday = 1;
    fields.tm_hour = 12;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

std::string ErrorText(zip_t* archive) {
    return zip_error_strerror(zip_get_error(archive));
}

}  // namespace

void FixArchiveTimes(const std::string& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), 0, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("cannot reopen the archive: " + reason);
    }
    const std::time_t when = FixedLocalTime();
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        if (zip_file_set_mtime(archive, static_cast<zip_uint64_t>(i), when, 0) != 0) {
            const std::string reason = ErrorText(archive);
            zip_discard(archive);
            throw std::runtime_error("cannot set the entry times: " + reason);
        }
    }
    if (zip_close(archive) != 0) {
        const std::string reason = ErrorText(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot rewrite the archive: " + reason);
    }
}

}  // namespace sample
