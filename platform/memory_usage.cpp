/*
 * Reads and resets this process's peak through /proc, takes that of its children from getrusage,
 * and turns kilobytes into bytes.
 */
#include "platform/memory_usage.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace zk::platform {

std::optional<std::uint64_t> peak_resident_bytes() {
  // VmHWM follows resets through clear_refs; getrusage's maximum does not.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The parse skips blanks and stops at the unit: "VmHWM: 2048 kB" gives 2097152.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return std::nullopt;
}

bool reset_peak_resident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // Forces the write now, so a refusal shows in the stream's state.
  clear.flush();
  return static_cast<bool>(clear);
}

std::optional<std::uint64_t> peak_resident_bytes_of_children() {
  struct rusage usage = {};
  if (::getrusage(RUSAGE_CHILDREN, &usage) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

}  // namespace zk::platform
