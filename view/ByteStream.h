// The binary form of the page's bulk data: the host's varints and zig-zag for signed steps
// (host/model/Varint.h: LEB128, 7 bits a byte, low bits first), and base64 to carry the bytes
// inside the HTML text. The page's script reads them back.
//   PutVarint(300) -> AC 02;  PutSigned(-3) -> 05;  Base64("view") -> "dmlldw=="
#pragma once

#include <string>
#include <string_view>

#include "host/types/AnalyzerTypes.h"

namespace view {

class ByteStream {
  public:
    void PutVarint(U64 value);
    // Zig-zag: 0, -1, 1, -2 ... become 0, 1, 2, 3 ...
    void PutSigned(S64 value);
    // Steps between successive values, so that regular data repeats byte patterns.
    void PutStep(U64 previous, U64 value) { PutSigned(static_cast<S64>(value - previous)); }

    const std::string& Bytes() const { return mBytes; }
    std::string& Bytes() { return mBytes; }

  private:
    std::string mBytes;
};

std::string Base64(std::string_view bytes);

}  // namespace view
