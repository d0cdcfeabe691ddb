// Compilation of Unicode classes into byte-level automata over UTF-8.
//
// A class's scalar ranges are split into UTF-8 byte-range sequences (one to
// four ranges each, in ascending order). Forward, `Utf8AutomatonBuilder`
// turns the sorted sequences into a near-minimal automaton: a stack of
// pending nodes holds the path of the current sequence, and a node is
// compiled ("frozen") as soon as no later sequence can extend it, through
// `Utf8BoundedCache`, which maps a node's complete transition list to the
// state already built for it, so equal suffixes are built once. Reverse, each
// sequence is entered at its last byte; `Utf8SuffixCache` maps (target,
// range) to the state already built, so sequences that share leading bytes
// share the states read last.
//
// Both caches are fixed-size and direct-mapped; forgetting an entry only
// costs a duplicate state, never a wrong one. They are cleared per class by
// a 16-bit generation bump, so a clear is constant time except on the
// wrap-around, which reallocates the slots so no stale slot looks current.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/fatal.h"
#include "regex/nfa/builder.h"
#include "regex/syntax/hir/hir.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::nfa::thompson {

using Utf8Range = syntax::utf8::Utf8Range;

// 64-bit FNV-1a steps over 64-bit values.
inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
constexpr std::uint64_t fnv_step(std::uint64_t hash, std::uint64_t value) { return (hash ^ value) * kFnvPrime; }

// The slot storage of both caches: `capacity` slots from the allocator,
// zeroed or (for payloads read only behind a matching version) left as they
// come. A version records version + 1, so zeroed memory holds only empty
// slots.
template <typename Slot, bool kZeroed = true>
class SlotArray {
 public:
  // Replaces the slots by `capacity` new ones.
  void allocate(std::size_t capacity) {
    void* block = kZeroed ? std::calloc(capacity, sizeof(Slot)) : std::malloc(capacity * sizeof(Slot));
    if (block == nullptr) platform::fatal_internal_error("out of memory for the UTF-8 compilation cache");
    slots_.reset(static_cast<Slot*>(block));
  }
  bool empty() const { return slots_ == nullptr; }
  Slot& operator[](std::size_t i) { return slots_.get()[i]; }
  const Slot& operator[](std::size_t i) const { return slots_.get()[i]; }

 private:
  struct Free {
    void operator()(Slot* p) const { std::free(p); }
  };
  std::unique_ptr<Slot, Free> slots_;
};

// Transition lists to the Sparse states built for them (forward compiler).
// The keys of the current generation live in one arena that every clear
// empties; a slot is its version (in a zeroed array) and three words that
// are only read once the version says the slot was stored.
class Utf8BoundedCache {
 public:
  static constexpr std::size_t kCapacity = 10000;

  explicit Utf8BoundedCache(std::size_t capacity = kCapacity) : capacity_(capacity) {}

  // Starts a new generation: the first clear allocates the slots; a clear
  // that wraps the version to 0 allocates them afresh.
  void clear();
  // FNV-1a over each transition's start byte, end byte and next ID.
  static std::uint64_t hash(std::span<const Transition> key);
  // The state stored for `key` in the current generation, if any. The empty
  // list is never stored, so it never hits a fresh slot.
  std::optional<StateID> get(std::span<const Transition> key, std::uint64_t hash) const;
  // Stores `key` -> `value` in its slot, replacing whatever was there.
  void set(std::span<const Transition> key, std::uint64_t hash, StateID value);

  std::uint16_t version() const { return version_; }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Payload {
    std::uint32_t key_start;  // the key's place in `keys_`
    std::uint32_t key_len;
    std::uint32_t value;
  };

  std::size_t capacity_;
  std::uint16_t version_ = 0;
  // Per slot, version + 1 of its last store; 0 for a slot never stored.
  SlotArray<std::uint32_t> stored_versions_;
  SlotArray<Payload, false> payloads_;
  std::vector<Transition> keys_;
};

// (target, byte range) pairs to the ByteRange states built for them
// (reverse compiler).
class Utf8SuffixCache {
 public:
  static constexpr std::size_t kCapacity = 1000;

  struct Key {
    StateID from;
    std::uint8_t start = 0;
    std::uint8_t end = 0;
    bool operator==(const Key&) const = default;
  };

  explicit Utf8SuffixCache(std::size_t capacity = kCapacity) : capacity_(capacity) {}

  // As `Utf8BoundedCache::clear`.
  void clear();
  // FNV-1a over `from`, the start byte and the end byte.
  static std::uint64_t hash(const Key& key);
  std::optional<StateID> get(const Key& key, std::uint64_t hash) const;
  void set(const Key& key, std::uint64_t hash, StateID value);

  std::uint16_t version() const { return version_; }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Slot {
    std::uint32_t from;
    std::uint8_t start;
    std::uint8_t end;
    std::uint32_t stored_version;  // version + 1; 0 for a slot never stored
    std::uint32_t value;
  };

  std::size_t capacity_;
  std::uint16_t version_ = 0;
  SlotArray<Slot> slots_;
};

// A node of the forward compiler's pending stack: the finished transitions
// of the state reached after k bytes of the current sequence, and the range
// still being extended (its target not yet known).
struct Utf8Node {
  std::vector<Transition> transitions;
  std::optional<Utf8Range> last;
};

// The forward compiler's state that outlives one class: the cache and the
// pending nodes (kept to reuse their storage).
struct Utf8State {
  Utf8BoundedCache compiled;
  std::vector<Utf8Node> uncompiled;
  std::size_t uncompiled_len = 0;
};

// Builds the forward automaton of one class from its sorted sequences.
class Utf8AutomatonBuilder {
 public:
  // Adds the target (an Empty state every sequence ends in) and starts with
  // a cleared cache and only the root pending.
  static BuildResult<Utf8AutomatonBuilder> create(Builder& builder, Utf8State& state);

  // Adds the next sequence; sequences must come in ascending order.
  BuildResult<void> add(std::span<const Utf8Range> ranges);
  // Compiles everything pending; the fragment runs from the root's state to
  // the target.
  BuildResult<Fragment> finish();

 private:
  Utf8AutomatonBuilder(Builder& builder, Utf8State& state, StateID target)
      : builder_(&builder), state_(&state), target_(target) {}

  BuildResult<void> compile_from(std::size_t from);
  BuildResult<StateID> compile(std::span<const Transition> transitions);
  void push(std::optional<Utf8Range> last);
  Utf8Node& top() { return state_->uncompiled[state_->uncompiled_len - 1]; }

  Builder* builder_;
  Utf8State* state_;
  StateID target_;
};

// The forward fragment of a Unicode class (its ranges through the pending
// stack).
BuildResult<Fragment> compile_utf8_forward(Builder& builder, Utf8State& state, const syntax::hir::ClassUnicode& cls);

// The reverse fragment of a Unicode class: a union entered on each
// sequence's last byte, leaving on its first byte into the end state.
BuildResult<Fragment> compile_utf8_reverse(Builder& builder, Utf8SuffixCache& cache,
                                           const syntax::hir::ClassUnicode& cls);

}  // namespace zk::regex::nfa::thompson
