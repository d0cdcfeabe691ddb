// Fuzz target: every byte-search entry point and every body against a plain
// reference. Input: three needle bytes, a start offset byte (modulo 64), then
// the haystack.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "literal/bytesearch/bytesearch.h"
#include "literal/bytesearch/bytesearch_bodies.h"
#include "platform/cpu_features.h"

namespace {

// Aborts on the first answer that differs from a byte-by-byte reference, since the fuzzer records
// an abort as a crash. The entry point copies the haystack into its own buffer, works out the
// reference once, then expands the check macro for the entry points, the portable body and, where
// they are built, the vector bodies. The AVX2 expansion runs only if the processor reports both
// features it needs, because its instructions would fault elsewhere.
void check(bool ok) {
  if (!ok) std::abort();
}

// Index k holds the answer for the first k + 1 needles; count covers the first needle alone.
struct Reference {
  const std::uint8_t* fwd[3] = {nullptr, nullptr, nullptr};
  const std::uint8_t* rev[3] = {nullptr, nullptr, nullptr};
  std::uint64_t count = 0;
};

Reference reference(const std::uint8_t needles[3], const std::uint8_t* start,
                    const std::uint8_t* end) {
  Reference r;
  for (const std::uint8_t* p = start; p < end; ++p) {
    bool hit = false;
    for (int k = 0; k < 3; ++k) {
      // The hit carries over to larger k. With needles a, b, c and a byte b, k = 0 misses while k
      // = 1 and k = 2 hit, so only those two entries change.
      hit = hit || *p == needles[k];
      if (hit && r.fwd[k] == nullptr) r.fwd[k] = p;
      if (hit) r.rev[k] = p;
    }
    r.count += *p == needles[0];
  }
  return r;
}

// The argument is pasted in front of each call, so it must end in "::"; n, start, end and r come
// from the scope of the expansion.
#define ZK_CHECK_FAMILY(ns)                                                          \
  do {                                                                               \
    check(ns memchr_fwd(n[0], start, end) == r.fwd[0]);                              \
    check(ns memchr2_fwd(n[0], n[1], start, end) == r.fwd[1]);                       \
    check(ns memchr3_fwd(n[0], n[1], n[2], start, end) == r.fwd[2]);                 \
    check(ns memchr_rev(n[0], start, end) == r.rev[0]);                              \
    check(ns memchr2_rev(n[0], n[1], start, end) == r.rev[1]);                       \
    check(ns memchr3_rev(n[0], n[1], n[2], start, end) == r.rev[2]);                 \
    check(ns memchr_count(n[0], start, end) == r.count);                             \
  } while (false)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exactly four bytes is valid input and gives an empty haystack.
  if (size < 4) return 0;
  const std::uint8_t n[3] = {data[0], data[1], data[2]};
  const std::size_t start_offset = data[3] % 64;
  const std::size_t len = size - 4;
  // The range ends where its allocation ends, so a read past it is caught.
  auto* storage =
      static_cast<std::uint8_t*>(::operator new(start_offset + len, std::align_val_t{64}));
  std::memset(storage, n[0], start_offset);
  std::uint8_t* start = storage + start_offset;
  if (len != 0) std::memcpy(start, data + 4, len);
  const std::uint8_t* end = start + len;
  const Reference r = reference(n, start, end);

  ZK_CHECK_FAMILY(zk::literal::bytesearch::);
  ZK_CHECK_FAMILY(zk::literal::bytesearch::portable::);
#if ZK_BYTESEARCH_HAS_VECTOR_BODIES
  ZK_CHECK_FAMILY(zk::literal::bytesearch::sse2::);
  const std::uint64_t avx2_needs = zk::platform::kFeatureAvx2 | zk::platform::kFeaturePopcnt;
  if ((zk::platform::cpu_features() & avx2_needs) == avx2_needs) {
    ZK_CHECK_FAMILY(zk::literal::bytesearch::avx2::);
  }
#endif
  ::operator delete(storage, std::align_val_t{64});
  return 0;
}
