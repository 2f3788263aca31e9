// The output forms that a decode is held to where it is decoded another way (live from a
// pipe, in segments on several analyzers): the flags that choose each form on a simulated
// capture, whose lines are MOSI 0, MISO 1, CLOCK 2, ENABLE 3.
#pragma once

#include <string>
#include <vector>

namespace apptest {

struct OutputFormCase {
    const char* name;
    std::vector<std::string> flags;
};

inline const OutputFormCase kOutputForms[] = {
    {"Transcript", {"--mosi", "0", "--miso", "1"}},
    {"Csv", {"--mosi", "0"}},
    {"Frames", {"--mosi", "0", "--miso", "1", "--frames"}},
    {"FramesOfOtherWords",
     {"--mosi", "0", "--miso", "1", "--frames", "--cpha", "1", "--bits", "7"}},
    {"Json", {"--mosi", "0", "--miso", "1", "--json"}},
    {"Table", {"--mosi", "0", "--miso", "1", "--table"}},
    {"TableOfOtherWords", {"--mosi", "0", "--miso", "1", "--table", "--cpha", "1"}},
};

}  // namespace apptest
