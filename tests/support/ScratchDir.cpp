#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace test_support {

namespace fs = std::filesystem;

namespace {

// "Suite.Name" of the running test, with the characters a file name should not hold
// replaced; "test" outside a test.
std::string RunningTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) return "test";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) c = '_';
    }
    constexpr std::size_t kLongest = 120;
    if (name.size() > kLongest) name.resize(kLongest);
    return name;
}

// Gives back to every directory below `directory` the permissions a test took away, so that
// all can be removed. Links are not followed: what they point at is not the test's.
void MakeRemovable(const fs::path& directory) {
    std::error_code ignored;
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::directory_iterator it(directory, ignored), end; it != end; it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) MakeRemovable(it->path());
    }
}

}  // namespace

ScratchDir::ScratchDir() {
    std::string pattern =
        (fs::temp_directory_path() / ("quobe-" + RunningTestName() + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory " + pattern + ": " +
                                 std::strerror(errno));
    }
    mPath = pattern;
}

ScratchDir::~ScratchDir() {
    MakeRemovable(mPath);
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
}

std::set<std::string> ScratchDir::Entries() const {
    return EntriesOf(mPath);
}

std::set<std::string> EntriesOf(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace test_support
