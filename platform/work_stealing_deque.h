// A lock-free work-stealing deque: one owner pushes and pops at the bottom
// (last in, first out), any thread steals from the top (oldest first).
//
// The idea is the classic growable circular array indexed by two counters,
// `top` (advanced by thieves with a compare-and-swap) and `bottom` (moved by
// the owner alone). The owner and a thief meet only over the last message,
// which they settle with the same compare-and-swap on `top`. Slots hold
// pointers to heap nodes, so a thief that loses the race has only read a
// pointer, never a half-moved value. The array grows without bound by
// doubling; the owner alone grows it, and a replaced array is kept until the
// deque goes, because a slow thief may still read a slot of it (the slots it
// can read there are never rewritten).
//
// Guarantees: every pushed message is taken exactly once, by a pop, a steal or
// the destructor; push, pop and steal never block and take no lock. A batch
// steal takes the victim's oldest messages one compare-and-swap at a time, so
// each message it takes was the oldest at the moment it was taken.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zk::platform {

// What a steal gives: a message, or that the victim is empty, or that the
// thief lost a race with another thread and should ask again later.
template <class T>
struct Steal {
  enum class Kind : std::uint8_t { Empty, Retry, Success };
  Kind kind = Kind::Empty;
  std::optional<T> value;

  bool is_success() const { return kind == Kind::Success; }
  bool is_empty() const { return kind == Kind::Empty; }
  bool is_retry() const { return kind == Kind::Retry; }
};

template <class T>
class WorkStealingDeque;

namespace work_stealing_detail {

// The circular array of one size. Slots are atomic pointers so that thieves
// may read a slot the owner is writing without a data race.
template <class T>
struct Buffer {
  explicit Buffer(std::int64_t capacity_in)
      : capacity(capacity_in), slots(std::make_unique<std::atomic<T*>[]>(static_cast<std::size_t>(capacity_in))) {}
  std::atomic<T*>& at(std::int64_t index) const { return slots[static_cast<std::size_t>(index & (capacity - 1))]; }

  const std::int64_t capacity;  // a power of two
  const std::unique_ptr<std::atomic<T*>[]> slots;
};

// The state shared by the owner and the steal handles. `top` and `bottom`
// are the only counters thieves read; `retired` is touched by the owner only.
template <class T>
struct Shared {
  Shared() : buffer(new Buffer<T>(kInitialCapacity)) { retired.emplace_back(buffer.load(std::memory_order_relaxed)); }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  ~Shared() {
    Buffer<T>* current = buffer.load(std::memory_order_relaxed);
    const std::int64_t t = top.load(std::memory_order_relaxed);
    const std::int64_t b = bottom.load(std::memory_order_relaxed);
    for (std::int64_t i = t; i < b; ++i) delete current->at(i).load(std::memory_order_relaxed);
  }

  // Takes the oldest message for a thief, or answers Empty or Retry.
  Steal<T> steal_one() {
    std::int64_t t = top.load(std::memory_order_seq_cst);
    const std::int64_t b = bottom.load(std::memory_order_seq_cst);
    if (t >= b) return Steal<T>{Steal<T>::Kind::Empty, std::nullopt};
    Buffer<T>* current = buffer.load(std::memory_order_acquire);
    T* node = current->at(t).load(std::memory_order_relaxed);
    if (!top.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst, std::memory_order_relaxed)) {
      return Steal<T>{Steal<T>::Kind::Retry, std::nullopt};
    }
    std::optional<T> value(std::move(*node));
    delete node;
    return Steal<T>{Steal<T>::Kind::Success, std::move(value)};
  }

  static constexpr std::int64_t kInitialCapacity = 64;

  std::atomic<std::int64_t> top{0};
  std::atomic<std::int64_t> bottom{0};
  std::atomic<Buffer<T>*> buffer;
  // Every array this deque has had, the current one last; owned here.
  std::vector<std::unique_ptr<Buffer<T>>> retired;
};

}  // namespace work_stealing_detail

// A handle for stealing from one deque; copyable and usable from any thread.
// It keeps the deque's shared state alive.
template <class T>
class Stealer {
 public:
  // The most messages one batch steal takes.
  static constexpr std::int64_t kMaxBatch = 32;

  // Takes the victim's oldest message.
  Steal<T> steal() const { return shared_->steal_one(); }

  // Takes the oldest half of the victim's messages (n/2 rounded up, at most
  // 32), returns the oldest of them and pushes the others onto `thief`, the
  // caller's own deque, oldest first. Empty when the victim holds nothing,
  // Retry when the first take lost a race; a race lost later ends the batch
  // with what was taken.
  Steal<T> steal_batch_and_pop(WorkStealingDeque<T>& thief) const;

 private:
  friend class WorkStealingDeque<T>;
  explicit Stealer(std::shared_ptr<work_stealing_detail::Shared<T>> shared) : shared_(std::move(shared)) {}

  std::shared_ptr<work_stealing_detail::Shared<T>> shared_;
};

// The owner's side: push and pop are for the owning thread only. Movable;
// messages still held when it and every steal handle are gone are destroyed.
template <class T>
class WorkStealingDeque {
 public:
  WorkStealingDeque() : shared_(std::make_shared<work_stealing_detail::Shared<T>>()) {}

  // Adds `value` at the bottom; the array grows as needed.
  void push(T value) {
    auto& s = *shared_;
    const std::int64_t b = s.bottom.load(std::memory_order_relaxed);
    const std::int64_t t = s.top.load(std::memory_order_acquire);
    work_stealing_detail::Buffer<T>* current = s.buffer.load(std::memory_order_relaxed);
    if (b - t >= current->capacity) current = grow(current, t, b);
    current->at(b).store(new T(std::move(value)), std::memory_order_relaxed);
    s.bottom.store(b + 1, std::memory_order_seq_cst);
  }

  // Takes the message pushed last, or none when the deque is empty.
  std::optional<T> pop() {
    auto& s = *shared_;
    const std::int64_t b = s.bottom.load(std::memory_order_relaxed) - 1;
    work_stealing_detail::Buffer<T>* current = s.buffer.load(std::memory_order_relaxed);
    s.bottom.store(b, std::memory_order_seq_cst);
    std::int64_t t = s.top.load(std::memory_order_seq_cst);
    if (t > b) {
      s.bottom.store(b + 1, std::memory_order_relaxed);
      return std::nullopt;
    }
    T* node = current->at(b).load(std::memory_order_relaxed);
    if (t == b) {
      // The last message: a thief may be taking it at this moment.
      const bool won = s.top.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst, std::memory_order_relaxed);
      s.bottom.store(b + 1, std::memory_order_relaxed);
      if (!won) return std::nullopt;
    }
    std::optional<T> value(std::move(*node));
    delete node;
    return value;
  }

  // Whether the deque held no message at the moment of asking.
  bool is_empty() const {
    return shared_->bottom.load(std::memory_order_seq_cst) <= shared_->top.load(std::memory_order_seq_cst);
  }

  // A steal handle for other threads.
  Stealer<T> stealer() const { return Stealer<T>(shared_); }

 private:
  // Doubles the array, copying the live slots [t, b); owner only.
  work_stealing_detail::Buffer<T>* grow(work_stealing_detail::Buffer<T>* old, std::int64_t t, std::int64_t b) {
    auto next = std::make_unique<work_stealing_detail::Buffer<T>>(old->capacity * 2);
    for (std::int64_t i = t; i < b; ++i) next->at(i).store(old->at(i).load(std::memory_order_relaxed), std::memory_order_relaxed);
    work_stealing_detail::Buffer<T>* raw = next.get();
    shared_->retired.push_back(std::move(next));
    shared_->buffer.store(raw, std::memory_order_release);
    return raw;
  }

  std::shared_ptr<work_stealing_detail::Shared<T>> shared_;
};

template <class T>
Steal<T> Stealer<T>::steal_batch_and_pop(WorkStealingDeque<T>& thief) const {
  auto& s = *shared_;
  const std::int64_t n = s.bottom.load(std::memory_order_seq_cst) - s.top.load(std::memory_order_seq_cst);
  if (n <= 0) return Steal<T>{Steal<T>::Kind::Empty, std::nullopt};
  std::int64_t batch = (n + 1) / 2;
  if (batch > kMaxBatch) batch = kMaxBatch;
  Steal<T> first = s.steal_one();
  if (!first.is_success()) return first;
  for (std::int64_t taken = 1; taken < batch; ++taken) {
    Steal<T> next = s.steal_one();
    if (!next.is_success()) break;
    thief.push(std::move(*next.value));
  }
  return first;
}

}  // namespace zk::platform
