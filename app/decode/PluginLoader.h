// Loading the analyzer plug-in as a host does: dlopen of the library and its three
// exports, CreateAnalyzer, GetAnalyzerName and DestroyAnalyzer. Nothing of the plug-in's
// own classes is known here; the analyzer is reached through the host's base classes.
#pragma once

#include <memory>
#include <optional>
#include <string>

class Analyzer;

namespace app {

using CreateAnalyzerFn = Analyzer* (*)();
using GetAnalyzerNameFn = const char* (*)();
using DestroyAnalyzerFn = void (*)(Analyzer*);

// Gives an analyzer back to the library that made it.
class AnalyzerDeleter {
  public:
    AnalyzerDeleter() = default;
    explicit AnalyzerDeleter(DestroyAnalyzerFn destroy) : mDestroy(destroy) {}
    void operator()(Analyzer* analyzer) const {
        if (mDestroy != nullptr) mDestroy(analyzer);
    }

  private:
    DestroyAnalyzerFn mDestroy = nullptr;
};

// An analyzer made by the plug-in; it must go before its PluginLibrary.
using AnalyzerHandle = std::unique_ptr<Analyzer, AnalyzerDeleter>;

class PluginLibrary {
  public:
    // Loads the library; an AppError (exit status 1) when it cannot be loaded or lacks one
    // of the three exports.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& Path() const { return mPath; }
    const char* AnalyzerName() const;
    AnalyzerHandle CreateAnalyzer() const;

  private:
    std::string mPath;
    void* mHandle = nullptr;
    CreateAnalyzerFn mCreate = nullptr;
    GetAnalyzerNameFn mName = nullptr;
    DestroyAnalyzerFn mDestroy = nullptr;
};

// File name of the plug-in library.
inline constexpr const char* kPluginFileName = "libQuobeSPIAnalyzer.so";

// The directory of the running executable.
std::string ExecutableDirectory();

// Where the plug-in is: `override_path` when given; else beside the executable (the build
// tree); else in the install location <exe>/../lib/quobe-spi. AppError (status 1) when
// it is in neither place.
std::string LocatePlugin(const std::optional<std::string>& override_path);

}  // namespace app
