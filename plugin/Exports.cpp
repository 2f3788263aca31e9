// The three entry points a host looks up in the library, with C linkage.
#include "plugin/QuobeSPIAnalyzer.h"

#define QUOBE_EXPORT extern "C" __attribute__((visibility("default")))

QUOBE_EXPORT const char* GetAnalyzerName() {
    return kQuobeSPIAnalyzerName;
}

QUOBE_EXPORT Analyzer* CreateAnalyzer() {
    return new QuobeSPIAnalyzer();
}

QUOBE_EXPORT void DestroyAnalyzer(Analyzer* analyzer) {
    delete analyzer;
}
