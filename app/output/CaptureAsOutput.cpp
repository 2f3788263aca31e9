/*
 * Compares what the two paths lead to, by device and inode number, instead of how they are
 * spelled.
 */
#include "app/output/CaptureAsOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/cli/AppError.h"
#include "app/cli/CaptureName.h"

namespace app {

void RefuseCaptureAsOutput(const std::string& command, const std::string& capture_path,
                           const std::string& output) {
    if (output == "-") return;
    struct stat out {};
    // An output that does not exist yet, or is no regular file, such as /dev/null, passes: there
    // is no capture content to overwrite.
    if (::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) return;
    struct stat in {};
    const int read =
        capture_path == "-" ? ::fstat(STDIN_FILENO, &in) : ::stat(capture_path.c_str(), &in);
    if (read != 0 || in.st_dev != out.st_dev || in.st_ino != out.st_ino) return;
    ThrowUsage(command + ": -o " + output + " is the capture being read (" +
               ShownCaptureName(capture_path) + "); give another output file");
}

}  // namespace app
