// The run paths of the program and its libraries, as built and as installed: each entry is
// absolute or relative to the binary's own directory ($ORIGIN). An empty entry, or a
// relative one, would make the loader search the working directory, so that a library
// placed beside a user's captures would run inside quobe-spi.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"

namespace apptest {
namespace {

// The RPATH and RUNPATH entries of an ELF file, as readelf shows its dynamic section:
//   0x...1d (RUNPATH)            Library runpath: [$ORIGIN:$ORIGIN/../lib/quobe-spi]
std::vector<std::string> RunPathEntries(const std::string& binary) {
    const RunResult dynamic = test_support::RunProgram(
        test_support::FindProgram("readelf").value_or("readelf"), {"-d", "-W", binary});
    EXPECT_EQ(dynamic.status, 0) << binary << ": " << dynamic.err;
    std::vector<std::string> entries;
    for (const std::string& line : Lines(dynamic.out)) {
        if (line.find("(RUNPATH)") == std::string::npos &&
            line.find("(RPATH)") == std::string::npos) {
            continue;
        }
        const std::size_t open = line.find('[');
        const std::size_t close = line.rfind(']');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            ADD_FAILURE() << binary << ": unreadable line " << line;
            continue;
        }
        std::istringstream list(line.substr(open + 1, close - open - 1) + ":");
        for (std::string entry; std::getline(list, entry, ':');) entries.push_back(entry);
    }
    return entries;
}

void ExpectOnlyAnchoredEntries(const std::string& binary) {
    const std::vector<std::string> entries = RunPathEntries(binary);
    EXPECT_FALSE(entries.empty()) << binary << " finds its libraries by no run path";
    for (const std::string& entry : entries) {
        EXPECT_TRUE(entry.starts_with("$ORIGIN") || entry.starts_with("/"))
            << binary << ": run path entry \"" << entry << "\"";
    }
}

const std::vector<std::string> kBinaries = {"quobe-spi", "libQuobeHost.so",
                                            "libQuobeSPIAnalyzer.so"};

TEST(AppRunPath, BuiltBinariesSearchOnlyAnchoredDirectories) {
    if (!test_support::FindProgram("readelf")) GTEST_SKIP() << "readelf (binutils) is missing";
    for (const std::string& name : kBinaries) ExpectOnlyAnchoredEntries(QUOBE_BIN_DIR "/" + name);
}

TEST(AppRunPath, InstalledBinariesSearchOnlyAnchoredDirectories) {
    if (!test_support::FindProgram("readelf")) GTEST_SKIP() << "readelf (binutils) is missing";
    ScratchDir prefix;
    const RunResult install = test_support::RunProgram(
        QUOBE_CMAKE_COMMAND, {"--install", QUOBE_BUILD_DIR, "--prefix", prefix.Path()});
    ASSERT_EQ(install.status, 0) << install.err;
    const std::string libraries = prefix.Path() + "/" QUOBE_PLUGIN_INSTALL_DIR "/";
    ExpectOnlyAnchoredEntries(prefix.Path() + "/bin/quobe-spi");
    for (const char* name : {"libQuobeHost.so", "libQuobeSPIAnalyzer.so"}) {
        ExpectOnlyAnchoredEntries(libraries + name);
    }
    // The installed program finds its libraries through them, from any working directory.
    const RunResult version =
        test_support::RunProgram(prefix.Path() + "/bin/quobe-spi", {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
}

}  // namespace
}  // namespace apptest
