// A plain reference search for the substring tests and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zk::literal::memmem::testing {

// The leftmost offset at which `needle` occurs in `haystack`, by trying every
// offset in turn.
inline std::optional<std::size_t> reference_find(std::span<const std::uint8_t> haystack,
                                                 std::span<const std::uint8_t> needle) {
  if (needle.size() > haystack.size()) return std::nullopt;
  for (std::size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
    std::size_t i = 0;
    while (i < needle.size() && haystack[at + i] == needle[i]) ++i;
    if (i == needle.size()) return at;
  }
  return std::nullopt;
}

}  // namespace zk::literal::memmem::testing
