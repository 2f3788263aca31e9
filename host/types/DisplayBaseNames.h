// The short names by which quobe-spi and its view page call the host's display bases:
//
//   Binary "bin", Decimal "dec", Hexadecimal "hex", ASCII "ascii", AsciiHex "asciihex"
#pragma once

#include <array>

#include "host/types/AnalyzerTypes.h"

namespace host {

struct BaseName {
    DisplayBase base;
    const char* name;
};

inline constexpr std::array<BaseName, 5> kBaseNames = {{
    {Binary, "bin"},
    {Decimal, "dec"},
    {Hexadecimal, "hex"},
    {ASCII, "ascii"},
    {AsciiHex, "asciihex"},
}};

// The name of `base`; "hex" for a value that is no display base.
inline const char* DisplayBaseName(DisplayBase base) {
    for (const BaseName& entry : kBaseNames) {
        if (entry.base == base) return entry.name;
    }
    return "hex";
}

}  // namespace host
