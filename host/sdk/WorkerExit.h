// Host-private: thrown from inside a host operation to end the worker (end of data, or a
// stop request). Only the host's worker wrapper catches it; plug-ins never see it.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

struct WorkerExit {
    enum class Reason { EndOfData, Stopped };
    Reason reason;
};

// Thrown by a worker body that the host runs in place of an analyzer's (Session::Start):
// the worker failed, and why, in words that are reported as they stand.
struct WorkerFailure : std::runtime_error {
    explicit WorkerFailure(const std::string& why) : std::runtime_error(why) {}
};

}  // namespace host
