// An export of many megabytes goes through the export file's writing thread in several
// buffers and arrives byte for byte, in order, in place of the old file.
#include <gtest/gtest.h>

#include <string>

#include "host/sdk/AnalyzerHelpers.h"
#include "host/sdk/HostDiagnostics.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"

namespace {

TEST(LargeExport, ArrivesWholeAndInOrder) {
    const test_support::ScratchDir dir;
    const std::string target = dir.File("large.txt");
    test_support::WriteFile(target, "old\n");
    std::string want;
    host::DiagnosticsScope scope(false);
    void* file = AnalyzerHelpers::StartFile(target.c_str());
    ASSERT_NE(file, nullptr);
    for (int line = 0; line < 300000; ++line) {
        // Lines of varying length, now and then one longer than the writer's buffer.
        std::string text = "\n[" + std::to_string(line) + "] " + std::string(line % 97, 'x');
        if (line % 100000 == 5) text += std::string(3 << 20, 'y');
        want += text;
        AnalyzerHelpers::AppendToFile(reinterpret_cast<const U8*>(text.data()),
                                      static_cast<U32>(text.size()), file);
    }
    AnalyzerHelpers::EndFile(file);
    EXPECT_TRUE(scope.FileErrors().empty());
    const std::string got = test_support::ReadFile(target);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
}

}  // namespace
