// A results object that builds no texts, for tests of the results store of the host's
// base class itself. Only for test targets that link the host layer.
#pragma once

#include "host/sdk/AnalyzerResults.h"

namespace test_support {

class PlainResults : public AnalyzerResults {
  public:
    void BuildBubbleText(U64, const Channel&, DisplayBase) override {}
    void WriteExportFile(const char*, DisplayBase, U32) override {}
    void BuildFrameTabularText(U64, DisplayBase) override {}
    void BuildPacketTabularText(U64, DisplayBase) override {}
    void BuildTransactionTabularText(U64, DisplayBase) override {}
};

}  // namespace test_support
