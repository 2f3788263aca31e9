// An export of many megabytes goes through the export file's writing thread in several
// buffers and arrives byte for byte, in order, in place of the old file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/AnalyzerHelpers.h"
#include "host/HostDiagnostics.h"

namespace {

TEST(LargeExport, ArrivesWholeAndInOrder) {
    const std::filesystem::path target =
        std::filesystem::temp_directory_path() /
        ("quobe-large-export-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream old(target);
        old << "old\n";
    }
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
    std::ifstream in(target, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str().size(), want.size());
    EXPECT_TRUE(got.str() == want);
    std::filesystem::remove(target);
}

}  // namespace
