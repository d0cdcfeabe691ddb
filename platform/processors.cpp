// Processor count: the affinity mask first, because a process confined to a
// few processors (a container, taskset) should not size its work for all of
// them; the count of online processors when the mask cannot be read.
#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

namespace zk::platform {

std::size_t processor_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 0;
}

}  // namespace zk::platform
