// Broken sigrok sessions that the capture reader refuses as malformed, and quobe-spi with
// it (status 2): one table for the reader's tests and the program's. A session is made
// from the real capture's session or from a good session of the test's own, so that each
// test keeps its own small session. Part of QuobeTestSessionFiles.
//
//   const SessionSources sources{ReadFile(kRealSession), GoodSession};
//   for (const MalformedSession& s : MalformedSessions()) {
//       WriteFile(dir.File(s.file), s.bytes(sources));
//       ... expect s.message ...
//   }
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// Metadata keys set to a value, or removed where the value is empty.
using MetadataChanges = std::map<std::string, std::string>;

// What a broken session is made from.
struct SessionSources {
    // The bytes of the real capture's session (kRealSession).
    std::string real;
    // A good session of the test's own with these changes to its metadata.
    std::function<std::string(const MetadataChanges&)> good_with;
};

struct MalformedSession {
    const char* name;
    const char* file;
    std::function<std::string(const SessionSources&)> bytes;
    // The reader's error message, whole.
    const char* message;
};

const std::vector<MalformedSession>& MalformedSessions();

}  // namespace test_support
