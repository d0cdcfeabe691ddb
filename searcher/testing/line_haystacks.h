// Test haystacks of lines for the searcher's and the printers' tests of
// runs of lines: short, vector-sized and longer lines, some holding a rare
// needle, the last maybe without its terminator.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace zk::searcher::testing {

// Lines of 0 to 3, 10 to 40 or 60 to 200 bytes from `alphabet`, some
// holding `rare`, ended by `terminator` (the last maybe not).
inline std::string make_haystack(std::mt19937_64& rng, std::string_view alphabet, const std::string& terminator,
                                 std::string_view rare) {
  std::string haystack;
  const int lines = static_cast<int>(rng() % 60);
  for (int i = 0; i < lines; ++i) {
    std::size_t length = 0;
    switch (rng() % 3) {
      case 0: length = rng() % 4; break;
      case 1: length = 10 + rng() % 31; break;
      default: length = 60 + rng() % 141; break;
    }
    std::string line;
    for (std::size_t j = 0; j < length; ++j) line += alphabet[rng() % alphabet.size()];
    if (rng() % 8 == 0) line.insert(rng() % (line.size() + 1), rare);
    haystack += line;
    if (i + 1 < lines || rng() % 3 != 0) haystack += terminator;
  }
  return haystack;
}

}  // namespace zk::searcher::testing
