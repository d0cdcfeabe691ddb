// The table of all 104 flags, in table order: Regexp and File first, then
// the others by type name, ending with the three deprecated flags. The table
// is constant data built at compile time; a flag's index is its identity
// inside the front end.
#pragma once

#include <cstddef>
#include <span>

#include "core/flags/flag.h"

namespace zk::core::flags {

inline constexpr std::size_t kFlagCount = 104;

// The table, indexable by table index; readable from any thread.
std::span<const Flag, kFlagCount> flag_table();

}  // namespace zk::core::flags
