/*
 * Starts the program as a child process, waits for it and gathers its exit, output and memory use
 * into one Outcome. Output passes through files in a Scratch directory, which must outlive the
 * child and the reading of both files. The remaining helpers read, write and split the texts that
 * tests compare.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace badinput {

namespace fs = std::filesystem;

Outcome RunQuobe(const std::vector<std::string>& args) {
    // The streams go to files of a directory of their own, so that the directory a case
    // looks at holds only what the program made there.
    const Scratch streams;
    const std::string out_path = streams.File("stdout");
    const std::string err_path = streams.File("stderr");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all{kProgram};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of `all`, which must stay unchanged until the spawn.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Taken before the spawn, as the child's peak can include the size this process has now.
    struct rusage self {};
    ::getrusage(RUSAGE_SELF, &self);

    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), environ);
    // Destroyed before the result is checked, so a failed start releases them too.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + kProgram);

    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would mix in earlier ones. A
    // signal may interrupt the wait, which then starts again.
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error("wait4 failed");
    }
    Outcome outcome;
    outcome.exited = WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    outcome.out = ReadFile(out_path);
    outcome.err = ReadFile(err_path);
    outcome.peak_rss_kib = usage.ru_maxrss;
    outcome.parent_rss_kib = self.ru_maxrss;
    return outcome;
}

void ExpectPeakMemoryBelow(const Outcome& outcome, long limit_kib) {
    // With a limit of 262144 KiB, a test process of 131072 KiB or more skips the check.
    if (outcome.parent_rss_kib >= limit_kib / 2) return;
    EXPECT_LT(outcome.peak_rss_kib, limit_kib);
}

Scratch::Scratch() {
    std::string pattern = (fs::temp_directory_path() / "quobe-badinput-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    mPath = pattern;
}

Scratch::~Scratch() {
    std::error_code ignored;
    // Give back permissions a case took away, so that everything can be removed.
    for (const auto& entry : fs::recursive_directory_iterator(mPath, ignored)) {
        // The iterator enters a directory only on its next step, after the permissions were added
        // here.
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(mPath, ignored);
}

std::vector<std::string> Scratch::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(mPath))
        names.push_back(entry.path().filename());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line feed adds no empty line: "a\nb\n" gives two lines, and an empty text none.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace badinput
