#include "app/output/OutputRefusals.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/cli/AppError.h"
#include "app/cli/CaptureName.h"

namespace app {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

constexpr const char* kAnother = "give another output file";

[[noreturn]] void Refuse(const std::string& command, const std::string& flag,
                         const std::string& output, const std::string& why) {
    ThrowUsage(command + ": " + flag + " " + output + " " + why);
}

// What of the program itself the file is, if anything: the executable, or a library mapped
// into the process (the plug-in, once loaded, among them). /proc/self/maps names each mapped
// file with its device and inode; a file that is still there by its name is compared by
// what its name leads to as well, which is what stat gives on every file system.
std::string ProgramFileAt(const struct stat& out) {
    struct stat exe {};
    if (::stat("/proc/self/exe", &exe) == 0 && SameFile(exe, out)) return "the program itself";
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // address perms offset major:minor inode path
        std::istringstream fields(line);
        std::string address, perms, offset, device;
        unsigned long long inode = 0;
        if (!(fields >> address >> perms >> offset >> device >> inode) || inode == 0) continue;
        std::string path;
        std::getline(fields >> std::ws, path);
        unsigned major_number = 0, minor_number = 0;
        const bool mapped_same =
            std::sscanf(device.c_str(), "%x:%x", &major_number, &minor_number) == 2 &&
            makedev(major_number, minor_number) == out.st_dev && inode == out.st_ino;
        struct stat named {};
        const bool named_same =
            !path.empty() && ::stat(path.c_str(), &named) == 0 && SameFile(named, out);
        if (mapped_same || named_same) {
            return "a library that the program runs (" + (path.empty() ? std::string("?") : path) +
                   ")";
        }
    }
    return "";
}

std::string UserName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    }
    return "uid " + std::to_string(uid);
}

std::string OctalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

void RefuseOutput(const std::string& command, const std::string& output,
                  const std::vector<ReadFile>& reads, const std::string& flag) {
    if (output == "-") return;
    struct stat out {};
    if (::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) return;

    for (const ReadFile& read : reads) {
        struct stat in {};
        const int status =
            read.path == "-" ? ::fstat(STDIN_FILENO, &in) : ::stat(read.path.c_str(), &in);
        if (status == 0 && SameFile(in, out)) {
            Refuse(command, flag, output,
                   "is " + read.what + " (" + ShownCaptureName(read.path) + "); " + kAnother);
        }
    }
    const std::string own = ProgramFileAt(out);
    if (!own.empty()) Refuse(command, flag, output, "is " + own + "; " + kAnother);

    // The file that standard output already is gets written in place, not replaced.
    struct stat standard_output {};
    if (::fstat(STDOUT_FILENO, &standard_output) == 0 && SameFile(standard_output, out)) return;
    const bool writable = ::faccessat(AT_FDCWD, output.c_str(), W_OK, AT_EACCESS) == 0;
    if (!writable || (out.st_mode & 0222) == 0) {
        Refuse(command, flag, output,
               "is read-only (mode " + OctalMode(out.st_mode) +
                   "): make it writable to have it replaced, or " + kAnother);
    }
    const uid_t user = ::geteuid();
    if (out.st_uid != user && user != 0) {
        Refuse(command, flag, output,
               "belongs to " + UserName(out.st_uid) + ", and a file written by this run would " +
                   "belong to " + UserName(user) + ": write it as its owner, or " + kAnother);
    }
}

std::vector<ReadFile> SettingsFileRead(const std::string& settings_value) {
    if (!settings_value.starts_with('@') || settings_value.size() == 1) return {};
    return {{settings_value.substr(1), "the settings file being read"}};
}

}  // namespace app
