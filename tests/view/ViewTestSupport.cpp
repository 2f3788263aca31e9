#include "ViewTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "capture/CaptureReader.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

extern char** environ;

namespace viewtest {

RunResult RunQuobe(const std::vector<std::string>& args) {
    ScratchDir scratch;
    const std::string err_path = scratch.File("stderr");
    std::vector<std::string> all = {kProgram};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (started != 0) return result;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.err = ReadFile(err_path);
    return result;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ScratchDir::ScratchDir() {
    std::string path = (std::filesystem::temp_directory_path() / "quobe-view-test-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch directory");
    mPath = path;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

DecodedSample::DecodedSample() : mCapture(capture::ReadCapture(kSample, {})) {
    QuobeSPIAnalyzerSettings& settings = *mAnalyzer.settings;
    settings.mosi_channel = Channel(CAPTURE_DEVICE_ID, Line("MOSI"));
    settings.miso_channel = Channel(CAPTURE_DEVICE_ID, Line("MISO"));
    settings.clock_channel = Channel(CAPTURE_DEVICE_ID, Line("CLK"));
    settings.enable_channel = Channel(CAPTURE_DEVICE_ID, Line("CS"));
    mSession = std::make_unique<host::Session>(mAnalyzer);
    mSession->SetCapture(mCapture);
    if (!mSession->Run()) throw std::runtime_error("the sample did not decode to its end");
}

U32 DecodedSample::Line(const std::string& name) const {
    const int line = mCapture->FindLine(name);
    if (line < 0) throw std::runtime_error("the sample has no line " + name);
    return static_cast<U32>(line);
}

std::vector<std::string> DecodedSample::BubbleTexts(U64 frame, const Channel& channel) {
    Results().BuildBubbleText(frame, channel, Hexadecimal);
    return Results().GetResultStrings();
}

std::vector<std::string> DecodedSample::TableTexts(U64 frame) {
    Results().BuildFrameTabularText(frame, Hexadecimal);
    return Results().GetResultStrings();
}

}  // namespace viewtest
