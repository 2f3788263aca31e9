// An analyzer whose worker body the host test gives, for the tests of the worker session
// and of a capture still arriving.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "host/sdk/Analyzer.h"
#include "tests/support/PlainResults.h"

namespace hosttest {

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
        auto fresh = std::make_unique<test_support::PlainResults>();
        SetAnalyzerResults(fresh.get());
        results = std::move(fresh);
    }

    std::unique_ptr<test_support::PlainResults> results;

  private:
    Body mBody;
};

}  // namespace hosttest
