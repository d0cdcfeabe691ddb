// Forward and reverse UTF-8 compilation of Unicode classes, and the two
// bounded caches that let them share states.

#include "regex/nfa/utf8_compiler.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/fatal.h"

namespace zk::regex::nfa::thompson {

namespace {

// The shared generation rule of both caches: the first clear allocates,
// later clears bump the version, and the bump that wraps to 0 allocates
// afresh so that no stale slot looks current.
template <typename Allocate>
void next_generation(bool allocated, std::uint16_t& version, Allocate allocate) {
  // Whether slots exist decides the branch, not the version, because 0 is both the initial version
  // and the first live generation.
  if (!allocated) {
    allocate();
    version = 0;
    return;
  }
  // The cast brings the sum back to 16 bits: 65535 + 1 becomes 0, which is the one bump that also
  // allocates.
  version = static_cast<std::uint16_t>(version + 1);
  if (version == 0) allocate();
}

}  // namespace

void Utf8BoundedCache::clear() {
  // Offsets in older slots point into this emptied arena. They are harmless because `get` compares
  // versions before it reads an offset.
  keys_.clear();
  next_generation(!stored_versions_.empty(), version_, [this] {
    stored_versions_.allocate(capacity_);
    payloads_.allocate(capacity_);
  });
}

std::uint64_t Utf8BoundedCache::hash(std::span<const Transition> key) {
  std::uint64_t h = kFnvOffsetBasis;
  for (const Transition& t : key) {
    h = fnv_step(h, t.start);
    h = fnv_step(h, t.end);
    h = fnv_step(h, t.next.as_u64());
  }
  return h;
}

// The hash must come from `hash(key)`, since it only picks the slot. The order of the tests
// matters: the payload array starts uninitialized, so a slot may be read only after its version
// matches, and the length test keeps the comparison inside the stored key.
std::optional<StateID> Utf8BoundedCache::get(std::span<const Transition> key, std::uint64_t hash) const {
  if (stored_versions_.empty() || key.empty()) return std::nullopt;
  const std::size_t i = hash % capacity_;
  // Widening before the addition keeps the stamp nonzero: version 65535 is stamped 65536, where
  // 16-bit arithmetic would give 0, the mark of an unused slot.
  if (stored_versions_[i] != std::uint32_t{version_} + 1) return std::nullopt;
  const Payload& slot = payloads_[i];
  if (slot.key_len != key.size()) return std::nullopt;
  if (!std::equal(key.begin(), key.end(), keys_.begin() + slot.key_start)) return std::nullopt;
  return StateID::new_unchecked(slot.value);
}

void Utf8BoundedCache::set(std::span<const Transition> key, std::uint64_t hash, StateID value) {
  // A key whose end in the arena would not fit 32 bits is dropped, so the casts below cannot
  // truncate.
  if (stored_versions_.empty() || key.empty() || keys_.size() + key.size() > UINT32_MAX) return;
  const std::size_t i = hash % capacity_;
  stored_versions_[i] = std::uint32_t{version_} + 1;
  Payload& slot = payloads_[i];
  // The offset is taken before the key is appended. With 3 transitions in the arena, a key of 2
  // gets start 3 and length 2, and the arena grows to 5. A replaced key stays there until the next
  // clear.
  slot.key_start = static_cast<std::uint32_t>(keys_.size());
  slot.key_len = static_cast<std::uint32_t>(key.size());
  slot.value = value.as_u32();
  keys_.insert(keys_.end(), key.begin(), key.end());
}

void Utf8SuffixCache::clear() {
  next_generation(!slots_.empty(), version_, [this] { slots_.allocate(capacity_); });
}

std::uint64_t Utf8SuffixCache::hash(const Key& key) {
  std::uint64_t h = kFnvOffsetBasis;
  h = fnv_step(h, key.from.as_u64());
  h = fnv_step(h, key.start);
  h = fnv_step(h, key.end);
  return h;
}

std::optional<StateID> Utf8SuffixCache::get(const Key& key, std::uint64_t hash) const {
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[hash % capacity_];
  // A zeroed slot has stamp 0, while the expected stamp is at least 1, so an unused slot misses
  // even for state 0 with bytes 0 and 0.
  if (slot.stored_version != std::uint32_t{version_} + 1 || slot.from != key.from.as_u32() ||
      slot.start != key.start || slot.end != key.end) {
    return std::nullopt;
  }
  return StateID::new_unchecked(slot.value);
}

void Utf8SuffixCache::set(const Key& key, std::uint64_t hash, StateID value) {
  if (slots_.empty()) return;
  Slot& slot = slots_[hash % capacity_];
  slot.from = key.from.as_u32();
  slot.start = key.start;
  slot.end = key.end;
  slot.stored_version = std::uint32_t{version_} + 1;
  slot.value = value.as_u32();
}

BuildResult<Utf8AutomatonBuilder> Utf8AutomatonBuilder::create(Builder& builder, Utf8State& state) {
  BuildResult<StateID> target = builder.add_empty();
  if (!target.ok()) return std::move(target).take_error();
  // The cache is cleared because its state IDs belong to the builder of an earlier class, which
  // may be a different one.
  state.compiled.clear();
  state.uncompiled_len = 0;
  Utf8AutomatonBuilder utf8(builder, state, target.value());
  utf8.push(std::nullopt);
  return utf8;
}

// Nodes beyond `uncompiled_len` are leftovers kept for their storage, so both fields must be reset
// here. The reference is taken after `emplace_back`, which can move the nodes.
void Utf8AutomatonBuilder::push(std::optional<Utf8Range> last) {
  std::vector<Utf8Node>& nodes = state_->uncompiled;
  if (state_->uncompiled_len == nodes.size()) nodes.emplace_back();
  Utf8Node& node = nodes[state_->uncompiled_len++];
  node.transitions.clear();
  node.last = last;
}

// Example: after E2 82 AC, adding E2 83 80-BF shares a prefix of 1. `compile_from(1)` freezes the
// AC node and closes 82 onto it, node 1 then opens 83, and a new node is pushed for 80-BF.
BuildResult<void> Utf8AutomatonBuilder::add(std::span<const Utf8Range> ranges) {
  // The longest prefix of the sequence that the pending path already holds.
  std::size_t prefix = 0;
  while (prefix < ranges.size() && prefix < state_->uncompiled_len &&
         state_->uncompiled[prefix].last == ranges[prefix]) {
    ++prefix;
  }
  // This also rejects an empty sequence, for which 0 >= 0 holds.
  if (prefix >= ranges.size()) platform::fatal_internal_error("UTF-8 sequence repeats a pending sequence");
  if (BuildResult<void> frozen = compile_from(prefix); !frozen.ok()) return frozen;
  if (top().last) platform::fatal_internal_error("pending UTF-8 node already has a last range");
  top().last = ranges[prefix];
  for (std::size_t i = prefix + 1; i < ranges.size(); ++i) push(ranges[i]);
  return {};
}

// Freezes from the deepest node upward, since a transition needs the ID of the state it leads to;
// only the deepest one leads to the target. Node `from` stays on top with its range closed, ready
// for another.
BuildResult<void> Utf8AutomatonBuilder::compile_from(std::size_t from) {
  StateID next = target_;
  while (state_->uncompiled_len > from + 1) {
    Utf8Node& node = top();
    // Nodes above the root are pushed with a range, so the optional holds a value here.
    const Utf8Range last = *node.last;
    node.transitions.push_back(Transition{last.start, last.end, next});
    BuildResult<StateID> compiled = compile(node.transitions);
    if (!compiled.ok()) return std::move(compiled).take_error();
    --state_->uncompiled_len;
    next = compiled.value();
  }
  Utf8Node& node = top();
  // The root has no open range before the first sequence, and then there is nothing to close.
  if (node.last) {
    node.transitions.push_back(Transition{node.last->start, node.last->end, next});
    node.last.reset();
  }
  return {};
}

BuildResult<StateID> Utf8AutomatonBuilder::compile(std::span<const Transition> transitions) {
  const std::uint64_t hash = Utf8BoundedCache::hash(transitions);
  if (std::optional<StateID> cached = state_->compiled.get(transitions, hash)) return *cached;
  // The transitions are copied because the node that owns them is reused for later sequences.
  BuildResult<StateID> id = builder_->add_sparse(std::vector<Transition>(transitions.begin(), transitions.end()));
  if (!id.ok()) return id;
  state_->compiled.set(transitions, hash, id.value());
  return id;
}

BuildResult<Fragment> Utf8AutomatonBuilder::finish() {
  if (BuildResult<void> frozen = compile_from(0); !frozen.ok()) return std::move(frozen).take_error();
  if (state_->uncompiled_len != 1) platform::fatal_internal_error("UTF-8 pending stack holds more than its root");
  Utf8Node& root = top();
  if (root.last) platform::fatal_internal_error("UTF-8 root still has a last range");
  // For a class without ranges the root has no transitions, so the start becomes a Sparse state
  // with an empty list.
  BuildResult<StateID> start = compile(root.transitions);
  if (!start.ok()) return std::move(start).take_error();
  state_->uncompiled_len = 0;
  return Fragment{start.value(), target_};
}

BuildResult<Fragment> compile_utf8_forward(Builder& builder, Utf8State& state, const syntax::hir::ClassUnicode& cls) {
  BuildResult<Utf8AutomatonBuilder> created = Utf8AutomatonBuilder::create(builder, state);
  if (!created.ok()) return std::move(created).take_error();
  Utf8AutomatonBuilder& utf8 = created.value();
  // `add` compares only with the pending path, so the ranges must arrive in ascending order across
  // the whole class.
  for (const syntax::hir::ClassUnicodeRange& range : cls.ranges()) {
    syntax::utf8::Utf8Sequences sequences(range.start, range.end);
    while (std::optional<syntax::utf8::Utf8Sequence> seq = sequences.next()) {
      if (BuildResult<void> added = utf8.add(seq->ranges()); !added.ok()) return std::move(added).take_error();
    }
  }
  return utf8.finish();
}

BuildResult<Fragment> compile_utf8_reverse(Builder& builder, Utf8SuffixCache& cache,
                                           const syntax::hir::ClassUnicode& cls) {
  cache.clear();
  BuildResult<StateID> start = builder.add_union({});
  if (!start.ok()) return std::move(start).take_error();
  BuildResult<StateID> end_state = builder.add_empty();
  if (!end_state.ok()) return std::move(end_state).take_error();
  const StateID union_id = start.value();
  const StateID end = end_state.value();
  for (const syntax::hir::ClassUnicodeRange& range : cls.ranges()) {
    syntax::utf8::Utf8Sequences sequences(range.start, range.end);
    while (std::optional<syntax::utf8::Utf8Sequence> seq = sequences.next()) {
      // The chain is built from the first byte, which leads to the end state, to the last. For E2
      // 82 AC, E2 goes to the end, 82 to E2 and AC to 82; the union then enters at AC.
      StateID next = end;
      for (const Utf8Range& r : seq->ranges()) {
        const Utf8SuffixCache::Key key{next, r.start, r.end};
        const std::uint64_t hash = Utf8SuffixCache::hash(key);
        if (std::optional<StateID> cached = cache.get(key, hash)) {
          next = *cached;
          continue;
        }
        // Target 0 is a placeholder until the patch below, and the state is cached only once it
        // has its real target.
        BuildResult<StateID> compiled = builder.add_range(Transition{r.start, r.end, StateID::new_unchecked(0)});
        if (!compiled.ok()) return std::move(compiled).take_error();
        if (BuildResult<void> p = builder.patch(compiled.value(), next); !p.ok()) return std::move(p).take_error();
        cache.set(key, hash, compiled.value());
        next = compiled.value();
      }
      if (BuildResult<void> p = builder.patch(union_id, next); !p.ok()) return std::move(p).take_error();
    }
  }
  return Fragment{union_id, end};
}

}  // namespace zk::regex::nfa::thompson
