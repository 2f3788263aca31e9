#include "app/acquire/SaveTarget.h"

#include <sys/stat.h>

#include "app/cli/AppError.h"

namespace app {

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISREG(sa.st_mode) &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void RefuseSessionOverInput(const std::string& save, const std::string& input) {
    if (save.empty() || input.empty() || !SameFile(save, input)) return;
    ThrowUsage("--save " + save + " is the capture being read (" + input +
               "); give another file name");
}

void RefuseSessionOverOutput(const std::string& command, const std::string& save,
                             const std::string& output) {
    if (save.empty() || output.empty() || output == "-") return;
    if (save == output || SameFile(save, output)) {
        ThrowUsage(command + ": --save " + save +
                   " is also the output file (-o); give the session another name");
    }
}

}  // namespace app
