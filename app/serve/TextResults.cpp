/*
 * Prepares an analyzer and its session so that a results object exists without a decode.
 */
#include "app/serve/TextResults.h"

#include "app/cli/AppError.h"
#include "host/sdk/Analyzer.h"
#include "host/sdk/AnalyzerSettings.h"

namespace app::serve {

// The session is built on the member, as the parameter has been moved from.
TextResults::TextResults(AnalyzerHandle analyzer, const std::string& settings)
    : mAnalyzer(std::move(analyzer)), mSession(*mAnalyzer) {
    if (AnalyzerSettings* own = mSession.Settings()) own->LoadSettingsString(settings.c_str());
    mSession.MakeResults();
    if (mSession.Results() == nullptr) ThrowFailure("the analyzer handed the host no results");
}

}  // namespace app::serve
