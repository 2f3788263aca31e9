// Outputs that -o must not replace, refused before anything is read or written (status 2,
// one line naming the reason):
//   a file that the run reads: the capture (by any of its names: a symbolic or hard link,
//     ./name, /dev/fd/N, standard input's file), a settings file (--settings @FILE), a
//     template;
//   the program's own files: its executable, the analyzer plug-in, and every shared library
//     mapped into the process;
//   a read-only file (there is no --force: the user can change the mode);
//   a file owned by another user, unless this run can give the new file that owner (it runs
//     as root: the new file then gets the old one's owner, group and mode).
// Files are compared by device and inode, never by name. A target that does not exist yet,
// or that is not a regular file (a device, a pipe: written in place), is left to the
// writing.
#pragma once

#include <string>
#include <vector>

namespace app {

// A file that a run reads, and what it is to the run, for the message: "the capture being
// read", "the settings file being read". "-" names standard input.
struct ReadFile {
    std::string path;
    std::string what;
};

// A usage error when `output` may not be replaced, as above; `command` begins the message,
// and `flag` names the option that gave the file (-o, or --save for a saved session).
void RefuseOutput(const std::string& command, const std::string& output,
                  const std::vector<ReadFile>& reads, const std::string& flag = "-o");

// The settings file that a --settings value names ("@FILE"), if any.
std::vector<ReadFile> SettingsFileRead(const std::string& settings_value);

}  // namespace app
