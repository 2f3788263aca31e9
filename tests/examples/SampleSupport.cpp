#include "SampleSupport.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "capture/CaptureReader.h"

extern char** environ;

namespace examples_test {

std::string CommittedSamplePath() {
    return std::string(QUOBE_SOURCE_DIR) + "/examples/reader-session.sr";
}

std::string GeneratorPath() {
    return std::string(QUOBE_BIN_DIR) + "/quobe-make-sample";
}

ScratchDir::ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quobe-examples-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    mPath = buffer.data();
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int RunProgram(const std::string& program, const std::string& argument) {
    std::vector<char> name(program.begin(), program.end());
    name.push_back('\0');
    std::vector<char> arg(argument.begin(), argument.end());
    arg.push_back('\0');
    char* argv[] = {name.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, name.data(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::shared_ptr<host::Capture> ReadSample(const std::string& path) {
    return capture::ReadCapture(path, {});
}

DecodedSample::DecodedSample(std::shared_ptr<host::Capture> capture)
    : mCapture(std::move(capture)), mSession(mAnalyzer) {
    QuobeSPIAnalyzerSettings& s = *mAnalyzer.settings;
    s.mosi_channel = Channel(CAPTURE_DEVICE_ID, LineOf("MOSI"));
    s.miso_channel = Channel(CAPTURE_DEVICE_ID, LineOf("MISO"));
    s.clock_channel = Channel(CAPTURE_DEVICE_ID, LineOf("CLK"));
    s.enable_channel = Channel(CAPTURE_DEVICE_ID, LineOf("CS"));
    s.shift_order = MSB_FIRST;
    s.bits_per_transfer = 8;
    s.clock_inactive_level = BIT_LOW;
    s.data_valid_edge = LEADING_EDGE;
    s.enable_active_level = BIT_LOW;
    mSession.SetCapture(mCapture);
    reached_end = mSession.Run();
    worker_error = mSession.WorkerError();
}

U32 DecodedSample::LineOf(const char* name) const {
    const int line = mCapture->FindLine(name);
    if (line < 0) throw std::runtime_error(std::string("the sample has no line ") + name);
    return static_cast<U32>(line);
}

}  // namespace examples_test
