// A thread-affine pool of scratch values (search caches, pattern sets, index
// vectors) for values that are shared read-only between threads.
//
// The first thread to take a value becomes the pool's owner and from then on
// reaches its value, held inline in the pool, with one thread-local read, one
// compare and one store: no lock, no atomic read-modify-write, no allocation.
// Every other thread goes to one of several stacks of heap values, picked by
// its pool thread ID modulo the stack count. Stacks are only ever try-locked:
// one attempt when taking, up to ten when giving back. A thread that finds
// its stack busy makes a fresh value, which is dropped when given back, so
// no thread ever waits on a pool.
//
// The pattern of use is: take a value, search once, give it back. A pool must
// outlive every handle taken from it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/fatal.h"

namespace zk::regex::util {

// The owner word's markers. Pool thread IDs start at 3, so no ID is one of
// them.
inline constexpr std::uintptr_t kPoolOwnerUnowned = 0;
inline constexpr std::uintptr_t kPoolOwnerInUse = 1;
inline constexpr std::uintptr_t kPoolOwnerReleased = 2;

namespace detail {
// The calling thread's pool thread ID; 0 until assigned.
inline constinit thread_local std::uintptr_t pool_thread_id_slot = 0;
// Takes the next ID of the process-wide counter for the calling thread and
// stores it in its slot. Stops the program when the counter has wrapped.
std::uintptr_t assign_pool_thread_id();
}  // namespace detail

// The calling thread's pool thread ID, shared by all pools: 3, 4, 5, ... in
// the order threads first use any pool, kept for the thread's life. Stops
// with "regex: thread ID allocation space exhausted" when the counter wraps.
inline std::uintptr_t pool_thread_id() {
  const std::uintptr_t id = detail::pool_thread_id_slot;
  if (id != 0) [[likely]] {
    return id;
  }
  return detail::assign_pool_thread_id();
}

// The default stack count of pools: the processors the system reports, or 8
// when it reports none. Computed on first use and kept for the process.
std::size_t default_pool_capacity();
// The same rule, kept in a cell of its own, for the pools of match-index
// vectors.
std::size_t default_match_index_pool_capacity();

// Gives the next thread to use a pool the ID `next`. Only for tests of the
// counter's exhaustion; never called by the program.
void set_next_pool_thread_id_for_testing(std::uintptr_t next);

// One stack of heap values, behind a lock word that is only try-locked.
// Aligned and padded to a cache line, so that threads on neighbouring stacks
// do not share one. The values are guarded by the lock.
template <class T>
struct alignas(64) CacheLineStack {
  // One attempt to take the lock; true when taken.
  bool try_lock() {
    return !locked.load(std::memory_order_relaxed) &&
           !locked.exchange(true, std::memory_order_acquire);
  }
  void unlock() { locked.store(false, std::memory_order_release); }

  std::atomic<bool> locked{false};
  std::vector<std::unique_ptr<T>> values;
};

static_assert(sizeof(CacheLineStack<int>) % 64 == 0 && alignof(CacheLineStack<int>) == 64);

template <class T, class CreateFn>
class Pool;

// The handle of a value taken from a pool. The holder reaches the value
// through it until it is released, explicitly with `release` or when the
// handle goes out of scope. Moving a handle moves the duty to release it.
template <class T, class CreateFn = std::function<T()>>
class PoolGuard {
 public:
  PoolGuard(PoolGuard&& other) noexcept
      : heap_value_(std::move(other.heap_value_)),
        owner_(std::exchange(other.owner_, kPoolOwnerReleased)),
        pool_(other.pool_),
        discard_(other.discard_) {}
  PoolGuard& operator=(PoolGuard&&) = delete;
  PoolGuard(const PoolGuard&) = delete;
  PoolGuard& operator=(const PoolGuard&) = delete;
  ~PoolGuard() {
    if (owner_ != kPoolOwnerReleased) release();
  }

  // Gives the value back: the owner's value to the owner slot, a value made
  // for a busy stack to nothing, any other value to its stack. Releasing a
  // handle twice stops the program.
  void release() {
    if (heap_value_ == nullptr) [[likely]] {
      const std::uintptr_t owner = std::exchange(owner_, kPoolOwnerReleased);
      if (owner == kPoolOwnerReleased) [[unlikely]] {
        platform::fatal_internal_error("pool guard released twice");
      }
      pool_->owner_.store(owner, std::memory_order_release);
      return;
    }
    release_heap_value();
  }

  // The value held; valid until release.
  T& value() { return heap_value_ != nullptr ? *heap_value_ : *pool_->owner_value_; }
  const T& value() const { return heap_value_ != nullptr ? *heap_value_ : *pool_->owner_value_; }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }

  // True when the value was made because the caller's stack was busy; such a
  // value is dropped on release.
  bool discard() const { return discard_; }
  // True when the value is the pool's owner value.
  bool is_owner_value() const { return heap_value_ == nullptr && owner_ != kPoolOwnerReleased; }

 private:
  friend class Pool<T, CreateFn>;

  PoolGuard(Pool<T, CreateFn>* pool, std::uintptr_t owner)
      : owner_(owner), pool_(pool), discard_(false) {}
  PoolGuard(Pool<T, CreateFn>* pool, std::unique_ptr<T> value, bool discard)
      : heap_value_(std::move(value)), owner_(0), pool_(pool), discard_(discard) {}

  // Kept out of line so that the owner's release inlines.
  [[gnu::noinline]] void release_heap_value() {
    owner_ = kPoolOwnerReleased;
    std::unique_ptr<T> value = std::move(heap_value_);
    if (!discard_) pool_->put_back(std::move(value));
  }

  // Either a heap value (owner_ is 0) or none and owner_ holds the caller's
  // thread ID (the value is the pool's owner value); owner_ is
  // kPoolOwnerReleased once released.
  std::unique_ptr<T> heap_value_;
  std::uintptr_t owner_;
  Pool<T, CreateFn>* pool_;
  bool discard_;
};

// A pool of values of type T made by `CreateFn`, a callable with no
// arguments returning a new T that may be called from any thread. Safe to
// use from any number of threads at once; not movable, as handles point
// into it.
template <class T, class CreateFn = std::function<T()>>
class Pool {
 public:
  using Guard = PoolGuard<T, CreateFn>;

  // A pool with max(1, capacity) empty stacks and no owner.
  Pool(std::size_t capacity, CreateFn create)
      : stacks_(capacity == 0 ? 1 : capacity), create_(std::move(create)) {}
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // The calling thread's value: the owner value for the owner thread when it
  // is free, else a value from the thread's stack or a new one.
  Guard get() {
    const std::uintptr_t caller = pool_thread_id();
    const std::uintptr_t owner = owner_.load(std::memory_order_acquire);
    if (owner == caller) [[likely]] {
      owner_.store(kPoolOwnerInUse, std::memory_order_relaxed);
      return Guard(this, caller);
    }
    return get_slow(caller, owner);
  }

  // Pushes a heap value onto the calling thread's stack, with up to ten
  // attempts at its lock; drops the value when all fail.
  void put_back(std::unique_ptr<T> value) {
    CacheLineStack<T>& stack = stacks_[pool_thread_id() % stacks_.size()];
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (stack.try_lock()) {
        stack.values.push_back(std::move(value));
        stack.unlock();
        return;
      }
    }
  }

  // The number of stacks.
  std::size_t stack_count() const { return stacks_.size(); }

 private:
  friend class PoolGuard<T, CreateFn>;
  friend struct PoolTesting;

  Guard get_slow(std::uintptr_t caller, std::uintptr_t owner) {
    if (owner == kPoolOwnerUnowned) {
      std::uintptr_t expected = kPoolOwnerUnowned;
      if (owner_.compare_exchange_strong(expected, kPoolOwnerInUse, std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
        owner_value_.emplace(create_());
        return Guard(this, caller);
      }
    }
    CacheLineStack<T>& stack = stacks_[caller % stacks_.size()];
    if (!stack.try_lock()) {
      return Guard(this, std::make_unique<T>(create_()), true);
    }
    if (stack.values.empty()) {
      stack.unlock();
      return Guard(this, std::make_unique<T>(create_()), false);
    }
    std::unique_ptr<T> value = std::move(stack.values.back());
    stack.values.pop_back();
    stack.unlock();
    return Guard(this, std::move(value), false);
  }

  std::vector<CacheLineStack<T>> stacks_;
  CreateFn create_;
  // 0 no owner yet, 1 the owner value is in use, otherwise the owner's
  // thread ID with its value free. Only the owner thread touches
  // owner_value_, and only while this reads 1.
  std::atomic<std::uintptr_t> owner_{kPoolOwnerUnowned};
  std::optional<T> owner_value_;
};

}  // namespace zk::regex::util
