// The number of processors this process may run on, as the operating system
// reports it: the processors of the thread's affinity mask when the system
// gives one, else the processors online. Callers pick their own fallback for
// an answer of 0 (nothing reported).
#pragma once

#include <cstddef>

namespace zk::platform {

// The processors available to the calling thread, or 0 when the system
// reports none. Asks the system on every call; callers cache the answer.
std::size_t processor_count();

}  // namespace zk::platform
