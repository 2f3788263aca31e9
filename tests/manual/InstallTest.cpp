// What `cmake --install` puts in place for man and the shells.
#include <gtest/gtest.h>

#include "ManualTestSupport.h"

namespace manualtest {
namespace {

TEST(ManualInstall, PutsTheManPageAndTheCompletionsWhereManAndTheShellsLook) {
    const ScratchDir prefix;
    const RunResult install =
        RunProgram(QUOBE_CMAKE_COMMAND, {"--install", QUOBE_BUILD_DIR, "--prefix", prefix.Path()});
    ASSERT_EQ(install.status, 0) << install.err;
    EXPECT_EQ(ReadFile(prefix.File("share/man/man1/quobe-spi.1")), ReadFile(kManPage));
    EXPECT_EQ(ReadFile(prefix.File("share/bash-completion/completions/quobe-spi")),
              ReadFile(kBashCompletion));
    EXPECT_EQ(ReadFile(prefix.File("share/zsh/site-functions/_quobe-spi")),
              ReadFile(kZshCompletion));
    // The installed program answers the completion's question about a capture's lines.
    const RunResult names =
        RunProgram(prefix.File("bin/quobe-spi"), {"__line-names", "--", kSample});
    EXPECT_EQ(names.status, 0) << names.err;
    EXPECT_EQ(names.out, "MOSI\nMISO\nCLK\nCS\n");
}

}  // namespace
}  // namespace manualtest
