// Resident memory as the operating system counts it: the peak of this
// process (which can be reset, so that one piece of work can be measured on
// its own) and the peak of the largest child process waited for so far.
// For measurements in benchmarks and tests; nothing here is exact to the
// byte (the system counts in pages or kilobytes).
#pragma once

#include <cstdint>
#include <optional>

namespace zk::platform {

// The largest resident size this process has had since it started or since
// the last successful reset_peak_resident, in bytes; none when the system
// does not say.
std::optional<std::uint64_t> peak_resident_bytes();

// Restarts the peak from the current resident size; false when the system
// refuses (the peak then keeps counting from the start).
bool reset_peak_resident();

// The largest peak resident size among the child processes waited for so
// far (grandchildren their children waited for included), in bytes.
std::optional<std::uint64_t> peak_resident_bytes_of_children();

}  // namespace zk::platform
