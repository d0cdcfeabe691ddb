// The byte-search entry points and their function slots.
//
// Each slot starts at its dispatcher. The first call reads the processor
// features, stores the chosen body in the slot and runs it; later calls go
// straight to the body. Slots are shared by all threads and accessed with
// relaxed atomic loads and stores: racing first calls store the same body,
// and a thread that still sees the dispatcher just dispatches again.
#include "literal/bytesearch/bytesearch.h"

#include <atomic>

#include "literal/bytesearch/bytesearch_bodies.h"
#include "platform/cpu_features.h"

namespace zk::literal::bytesearch {
namespace {


#if ZK_BYTESEARCH_HAS_VECTOR_BODIES

// What each AVX2 body needs from the processor; the count also uses POPCNT,
// which every AVX2 processor has but a virtual machine may hide.
constexpr std::uint64_t kSearchNeeds = platform::kFeatureAvx2;
constexpr std::uint64_t kCountNeeds = platform::kFeatureAvx2 | platform::kFeaturePopcnt;

template <typename Body>
struct Dispatch;

template <typename Result, typename... Args>
struct Dispatch<Result (*)(Args...)> {
  using Body = Result (*)(Args...);

  // The initial body of a slot: chooses, stores and runs the chosen body.
  template <std::atomic<Body>* slot, Body sse2_body, Body avx2_body, std::uint64_t avx2_needs>
  static Result first_call(Args... args) {
    const bool avx2 = (platform::cpu_features() & avx2_needs) == avx2_needs;
    const Body body = avx2 ? avx2_body : sse2_body;
    slot->store(body, std::memory_order_relaxed);
    return body(args...);
  }
};

#define ZK_BYTESEARCH_SLOT(type, name, needs)                                     \
  std::atomic<type> name##_slot {                                                 \
    &Dispatch<type>::first_call<&name##_slot, &sse2::name, &avx2::name, \
                                needs>                                            \
  }

#else

// Only one body to choose from.
#define ZK_BYTESEARCH_SLOT(type, name, needs) std::atomic<type> name##_slot{&portable::name}

#endif

ZK_BYTESEARCH_SLOT(Find1, memchr_fwd, kSearchNeeds);
ZK_BYTESEARCH_SLOT(Find2, memchr2_fwd, kSearchNeeds);
ZK_BYTESEARCH_SLOT(Find3, memchr3_fwd, kSearchNeeds);
ZK_BYTESEARCH_SLOT(Find1, memchr_rev, kSearchNeeds);
ZK_BYTESEARCH_SLOT(Find2, memchr2_rev, kSearchNeeds);
ZK_BYTESEARCH_SLOT(Find3, memchr3_rev, kSearchNeeds);
ZK_BYTESEARCH_SLOT(Count1, memchr_count, kCountNeeds);

#undef ZK_BYTESEARCH_SLOT

}  // namespace

const std::uint8_t* memchr_fwd(std::uint8_t needle1, const std::uint8_t* start,
                               const std::uint8_t* end) {
  return memchr_fwd_slot.load(std::memory_order_relaxed)(needle1, start, end);
}

const std::uint8_t* memchr2_fwd(std::uint8_t needle1, std::uint8_t needle2,
                                const std::uint8_t* start, const std::uint8_t* end) {
  return memchr2_fwd_slot.load(std::memory_order_relaxed)(needle1, needle2, start, end);
}

const std::uint8_t* memchr3_fwd(std::uint8_t needle1, std::uint8_t needle2, std::uint8_t needle3,
                                const std::uint8_t* start, const std::uint8_t* end) {
  return memchr3_fwd_slot.load(std::memory_order_relaxed)(needle1, needle2, needle3, start, end);
}

const std::uint8_t* memchr_rev(std::uint8_t needle1, const std::uint8_t* start,
                               const std::uint8_t* end) {
  return memchr_rev_slot.load(std::memory_order_relaxed)(needle1, start, end);
}

const std::uint8_t* memchr2_rev(std::uint8_t needle1, std::uint8_t needle2,
                                const std::uint8_t* start, const std::uint8_t* end) {
  return memchr2_rev_slot.load(std::memory_order_relaxed)(needle1, needle2, start, end);
}

const std::uint8_t* memchr3_rev(std::uint8_t needle1, std::uint8_t needle2, std::uint8_t needle3,
                                const std::uint8_t* start, const std::uint8_t* end) {
  return memchr3_rev_slot.load(std::memory_order_relaxed)(needle1, needle2, needle3, start, end);
}

std::uint64_t memchr_count(std::uint8_t needle1, const std::uint8_t* start,
                           const std::uint8_t* end) {
  return memchr_count_slot.load(std::memory_order_relaxed)(needle1, start, end);
}

}  // namespace zk::literal::bytesearch
