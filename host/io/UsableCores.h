// The processors this process may run on, for sizing its thread pools.
#pragma once

namespace host {

// Fewer than the machine's under taskset or a container's CPU set, which
// std::thread::hardware_concurrency does not see; at least 1.
unsigned UsableCores();

}  // namespace host
