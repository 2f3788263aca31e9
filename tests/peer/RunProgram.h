// Runs a program in a child process with no input and collects its exit status and
// everything it wrote to standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace peer_test {

struct ProgramResult {
    int status = -1;  // the exit status, or 128 + the signal that ended the process
    std::string out;
    std::string err;
};

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace peer_test
