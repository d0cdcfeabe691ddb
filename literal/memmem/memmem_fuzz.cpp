// Fuzz target: the substring finder, at both vector widths, and the two-way
// search without its prefilter and Rabin-Karp on their own, against the
// plain reference search. Input: one byte giving the needle length (mod
// 64, or 256 + it when its high bit is set), the needle, then the haystack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "literal/memmem/memmem.h"
#include "literal/memmem/prefilter.h"
#include "literal/memmem/rabinkarp.h"
#include "literal/memmem/reference_search.h"
#include "literal/memmem/twoway.h"
#include "platform/cpu_features.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t needle_len = data[0] & 0x3F;
  if ((data[0] & 0x80) != 0) needle_len += 256;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (needle_len > rest.size()) needle_len = rest.size();
  const auto needle = rest.first(needle_len);
  const auto haystack = rest.subspan(needle_len);
  const auto expected = zk::literal::memmem::testing::reference_find(haystack, needle);
  for (bool avx2 : {false, true}) {
    if (avx2 && !zk::platform::has_avx2()) continue;
    const zk::literal::memmem::Finder finder(needle, avx2);
    if (finder.find(haystack) != expected) {
      std::fprintf(stderr, "mismatch: needle %zu bytes, haystack %zu bytes, avx2 %d\n",
                   needle.size(), haystack.size(), int{avx2});
      std::abort();
    }
  }
  if (zk::literal::memmem::rabinkarp::Finder(needle).find(haystack, needle) != expected) {
    std::fprintf(stderr, "Rabin-Karp mismatch: needle %zu bytes, haystack %zu bytes\n",
                 needle.size(), haystack.size());
    std::abort();
  }
  if (needle.size() >= 2) {
    zk::literal::memmem::PrefilterSkipState skip;
    const zk::literal::memmem::twoway::Finder two_way(needle);
    if (two_way.find(nullptr, skip, haystack, needle) != expected) {
      std::fprintf(stderr, "two-way mismatch: needle %zu bytes, haystack %zu bytes\n",
                   needle.size(), haystack.size());
      std::abort();
    }
  }
  return 0;
}
