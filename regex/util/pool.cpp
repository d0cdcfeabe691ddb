// Pool thread IDs and the default stack counts of pools.
//
// IDs come from one process-wide atomic counter, taken once per thread with a
// fetch-and-add. The stack counts are computed once and installed in their
// cells by compare-and-swap: a thread that loses the race uses the value the
// winner stored, so every pool of a process sees the same count.
#include "regex/util/pool.h"

#include "platform/processors.h"

namespace zk::regex::util {
namespace {

// The next pool thread ID; 0, 1 and 2 are the owner word's markers.
std::atomic<std::uintptr_t> next_pool_thread_id{3};

// A process-wide stack count, 0 until computed.
class PoolCapacityCell {
 public:
  std::size_t get() {
    const std::size_t stored = value_.load(std::memory_order_acquire);
    if (stored != 0) return stored;
    const std::size_t processors = platform::processor_count();
    std::size_t computed = processors == 0 ? 8 : processors;
    std::size_t expected = 0;
    if (!value_.compare_exchange_strong(expected, computed, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
      computed = expected;
    }
    return computed;
  }

 private:
  std::atomic<std::size_t> value_{0};
};

PoolCapacityCell pool_capacity_cell;
PoolCapacityCell match_index_pool_capacity_cell;

}  // namespace

namespace detail {

std::uintptr_t assign_pool_thread_id() {
  const std::uintptr_t id = next_pool_thread_id.fetch_add(1, std::memory_order_relaxed);
  if (id == 0) platform::fatal_internal_error("regex: thread ID allocation space exhausted");
  pool_thread_id_slot = id;
  return id;
}

}  // namespace detail

std::size_t default_pool_capacity() { return pool_capacity_cell.get(); }

std::size_t default_match_index_pool_capacity() { return match_index_pool_capacity_cell.get(); }

void set_next_pool_thread_id_for_testing(std::uintptr_t next) {
  next_pool_thread_id.store(next, std::memory_order_relaxed);
}

}  // namespace zk::regex::util
