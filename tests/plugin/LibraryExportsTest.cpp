// The built library as a host sees it: only dlopen and the three undecorated exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/sdk/Analyzer.h"
#include "tests/support/ChildProcess.h"

namespace {

using CreateFn = Analyzer* (*)();
using DestroyFn = void (*)(Analyzer*);
using NameFn = const char* (*)();

// Keeps the plug-in loaded for one test. The destructor unloads it, so no function pointer or
// object obtained from it may be used once the Library is gone. RTLD_NOW makes an unresolved
// function fail in dlopen instead of at its first call.
struct Library {
    void* handle = dlopen(QUOBE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle != nullptr) dlclose(handle);
    }
    template <typename F>
    F Symbol(const char* name) const {
        // dlsym gives null for a missing name. With glibc a null handle means the default search
        // scope, so the handle has to be checked before any lookup.
        return reinterpret_cast<F>(dlsym(handle, name));
    }
};

TEST(LibraryExports, NameCreateAndDestroyThroughDlopen) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto name = lib.Symbol<NameFn>("GetAnalyzerName");
    auto create = lib.Symbol<CreateFn>("CreateAnalyzer");
    auto destroy = lib.Symbol<DestroyFn>("DestroyAnalyzer");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);

    EXPECT_STREQ(name(), "Quobe's SPI Analyzer (1)");
    Analyzer* analyzer = create();
    ASSERT_NE(analyzer, nullptr);
    EXPECT_STREQ(analyzer->GetAnalyzerName(), name());
    EXPECT_EQ(analyzer->MinimumSampleRate(), 10000u);
    EXPECT_FALSE(analyzer->WantsRerun());
    // Must run before lib goes out of scope, while the analyzer's code is still mapped.
    destroy(analyzer);
    destroy(nullptr);  // ignored
}

TEST(LibraryExports, DynamicSymbolTableHoldsTheThreeNamesUndecorated) {
    const std::optional<std::string> nm = test_support::FindProgram("nm");
    if (!nm) GTEST_SKIP() << "nm is not installed";
    const test_support::RunResult run =
        test_support::RunProgram(*nm, {"-D", "--defined-only", QUOBE_PLUGIN_PATH});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& symbols = run.out;
    for (const char* name : {"CreateAnalyzer", "DestroyAnalyzer", "GetAnalyzerName"}) {
        // T marks a global symbol in the code section. The space before the name and the newline
        // after it make the match exact: a C++-mangled _Z14CreateAnalyzerv would not pass.
        EXPECT_NE(symbols.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
    }
    // Nothing of the plug-in's own classes leaks into the export table.
    EXPECT_EQ(symbols.find("QuobeSPIAnalyzer"), std::string::npos) << symbols;
}

}  // namespace
