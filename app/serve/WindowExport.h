// The export of a window of the served capture, for the page's download: the bytes that
// `quobe-spi decode CAPTURE [the same flags] --from @S --to @E` writes, made by a second
// decode of the capture file over that window (the one being served is left alone).
#pragma once

#include <mutex>
#include <string>

#include "app/decode/AppContext.h"
#include "app/decode/DecodeRequest.h"
#include "app/serve/HttpServer.h"
#include "host/types/AnalyzerTypes.h"

namespace app::serve {

class WindowExport {
  public:
    // `request`: serve's own; `rereadable`: whether its input is a file that can be read
    // again (not a pipe, standard input, a followed file or an acquisition).
    WindowExport(DecodeRequest request, const AppContext& context, bool rereadable,
                 bool has_transcript);

    // /api/export?from=S&to=E&format=csv|transcript: the file as a download, or a JSON
    // error. One export runs at a time; a client that goes away stops its export.
    HttpResponse Answer(const HttpRequest& request);

  private:
    DecodeRequest mRequest;
    AppContext mContext;
    bool mRereadable;
    bool mHasTranscript;
    std::mutex mBusy;
};

// The download's file name: the capture's name without its folders and extension, kept to
// letters, digits, '-', '_' and '.', then the window and the extension.
std::string ExportFileName(const std::string& capture, U64 from, U64 to, bool csv);

}  // namespace app::serve
