// Small pieces that the host tests share: a results object without texts, an analyzer
// whose worker body the test gives, and a scratch directory.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "host/Analyzer.h"
#include "host/AnalyzerResults.h"

namespace hosttest {

// A results object that builds no texts; the store of the base class is what is tested.
class PlainResults : public AnalyzerResults {
  public:
    void BuildBubbleText(U64, const Channel&, DisplayBase) override {}
    void WriteExportFile(const char*, DisplayBase, U32) override {}
    void BuildFrameTabularText(U64, DisplayBase) override {}
    void BuildPacketTabularText(U64, DisplayBase) override {}
    void BuildTransactionTabularText(U64, DisplayBase) override {}
};

// An analyzer whose RunWorker runs `body`. Like a real plug-in it makes a fresh results
// object in CreateResults and stops the worker before its members go.
class ScriptedAnalyzer : public Analyzer2 {
  public:
    using Body = std::function<void(ScriptedAnalyzer&)>;
    explicit ScriptedAnalyzer(Body body) : mBody(std::move(body)) {}
    ~ScriptedAnalyzer() override { KillThread(); }

    void RunWorker() override { mBody(*this); }
    U32 FillSimulationData(U64, U32, SimulationChannelDescriptor**) override { return 0; }
    U32 MinimumSampleRate() override { return 1; }
    const char* GetAnalyzerName() const override { return "scripted"; }
    bool WantsRerun() override { return false; }
    void CreateResults() override {
        auto fresh = std::make_unique<PlainResults>();
        SetAnalyzerResults(fresh.get());
        results = std::move(fresh);
    }

    std::unique_ptr<PlainResults> results;

  private:
    Body mBody;
};

// Names of the entries in a directory, hidden ones included.
std::set<std::string> EntriesOf(const std::filesystem::path& directory);

// A fresh directory below the system's temporary directory, removed with its contents.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::string File(const std::string& name) const { return (mPath / name).string(); }
    std::set<std::string> Entries() const { return EntriesOf(mPath); }

  private:
    std::filesystem::path mPath;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace hosttest
