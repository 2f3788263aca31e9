// Host-private: thrown from inside a host operation to end the worker (end of data, or a
// stop request). Only the host's worker wrapper catches it; plug-ins never see it.
#pragma once

namespace host {

struct WorkerExit {
    enum class Reason { EndOfData, Stopped };
    Reason reason;
};

}  // namespace host
