/*
 * Finds the analyzer library on disk, loads it with dlopen and wraps the analyzers it makes in
 * handles that return them through its own destroy function. LocatePlugin yields the path,
 * PluginLibrary loads it and resolves its exports at once, and CreateAnalyzer can then be called
 * repeatedly. The library is unloaded with its PluginLibrary, so the handles must be gone by then.
 */
#include "app/decode/PluginLoader.h"

#include <dlfcn.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "app/cli/AppError.h"

#ifndef QUOBE_PLUGIN_INSTALL_DIR
// Taken relative to the parent of the executable's directory; a build may define another.
#define QUOBE_PLUGIN_INSTALL_DIR "lib/quobe-spi"
#endif

namespace app {

namespace {

// dlerror's text, without the file name that it puts in front.
std::string LoaderReason(const std::string& path) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* raw = dlerror();
    std::string reason = raw != nullptr ? raw : "unknown reason";
    const std::string prefix = path + ": ";
    if (reason.starts_with(prefix)) reason.erase(0, prefix.size());
    return reason;
}

template <typename F>
F FindExport(void* handle, const std::string& path, const char* name) {
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        // The throw leaves the PluginLibrary constructor, whose destructor then does not run, so
        // the handle must be closed here.
        dlclose(handle);
        ThrowFailure(path + ": not an analyzer plug-in: it has no export " + name);
    }
    return reinterpret_cast<F>(symbol);
}

// The error_code form does not throw: a path that cannot be examined counts as no file.
bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : mPath(path) {
    // A bare file name would make dlopen search the system's library paths.
    const std::string open_path = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved functions fail here and not in the middle of decoding; RTLD_LOCAL
    // keeps the plug-in's symbols from libraries loaded later.
    mHandle = dlopen(open_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        ThrowFailure(path + ": cannot load the analyzer plug-in: " + LoaderReason(open_path));
    }
    mCreate = FindExport<CreateAnalyzerFn>(mHandle, path, "CreateAnalyzer");
    mName = FindExport<GetAnalyzerNameFn>(mHandle, path, "GetAnalyzerName");
    mDestroy = FindExport<DestroyAnalyzerFn>(mHandle, path, "DestroyAnalyzer");
}

PluginLibrary::~PluginLibrary() {
    if (mHandle != nullptr) dlclose(mHandle);
}

const char* PluginLibrary::AnalyzerName() const {
    const char* name = mName();
    return name != nullptr ? name : "";
}

// The handle takes the pointer before the test; a null one is not passed to the deleter.
AnalyzerHandle PluginLibrary::CreateAnalyzer() const {
    AnalyzerHandle analyzer(mCreate(), AnalyzerDeleter(mDestroy));
    if (!analyzer) ThrowFailure(mPath + ": the plug-in made no analyzer");
    return analyzer;
}

// Linux gives the running program's path through this link; when it cannot be read, the current
// directory stands in.
std::string ExecutableDirectory() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return ".";
    return exe.parent_path().string();
}

// A given path is returned unchecked, and loading it reports what is wrong. Otherwise the first
// existing candidate wins, tidied so that /opt/bin/../lib becomes /opt/lib.
std::string LocatePlugin(const std::optional<std::string>& override_path) {
    if (override_path) return *override_path;
    const std::filesystem::path exe_dir = ExecutableDirectory();
    const std::array<std::filesystem::path, 2> candidates{
        exe_dir / kPluginFileName,
        exe_dir / ".." / QUOBE_PLUGIN_INSTALL_DIR / kPluginFileName,
    };
    for (const auto& candidate : candidates) {
        if (IsFile(candidate)) return candidate.lexically_normal().string();
    }
    ThrowFailure(std::string(kPluginFileName) + ": the analyzer plug-in is neither in " +
                 exe_dir.string() + " nor in " +
                 (exe_dir / ".." / QUOBE_PLUGIN_INSTALL_DIR).lexically_normal().string() +
                 "; give its path with --plugin");
}

}  // namespace app
