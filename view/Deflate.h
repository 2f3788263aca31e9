// zlib-format compression of the page's bulk data; browsers inflate it natively
// (DecompressionStream "deflate").
#pragma once

#include <string>
#include <string_view>

namespace view {

// Regular sample data repeats short byte patterns that the fastest level already finds;
// text gains a third from the default level.
inline constexpr int kDeflateFastest = 1;
inline constexpr int kDeflateDefault = 6;

// Throws std::runtime_error when zlib fails (out of memory).
std::string Deflate(std::string_view bytes, int level);

}  // namespace view
