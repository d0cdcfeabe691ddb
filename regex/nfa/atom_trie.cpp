// Adding atom sequences to the preference-keeping trie and emitting it into
// the NFA builder with an explicit stack.

#include "regex/nfa/atom_trie.h"

#include <algorithm>

namespace zk::regex::nfa::thompson {

using syntax::hir::Hir;

namespace {

void set_bytes(std::array<std::uint64_t, 4>& set, unsigned first, unsigned last) {
  for (unsigned b = first; b <= last; ++b) set[b >> 6] |= std::uint64_t{1} << (b & 63);
}

// The first byte of the UTF-8 encoding of `c`. It grows with `c`, so the
// first bytes of a range's encodings lie between those of its ends.
unsigned lead_byte(char32_t c) {
  if (c < 0x80) return static_cast<unsigned>(c);
  if (c < 0x800) return 0xC0 | static_cast<unsigned>(c >> 6);
  if (c < 0x10000) return 0xE0 | static_cast<unsigned>(c >> 12);
  return 0xF0 | static_cast<unsigned>(c >> 18);
}

// A class usable as an atom: not empty (it would never match).
bool is_atom_class(const Hir& node) {
  const auto* cls = node.get<syntax::hir::Class>();
  return cls != nullptr && !cls->is_empty();
}

}  // namespace

bool AtomTrie::is_atom_sequence(const Hir& item) {
  if (const auto* literal = item.get<syntax::hir::Literal>()) return !literal->bytes.empty();
  if (is_atom_class(item)) return true;
  const auto* concat = item.get<syntax::hir::Concat>();
  if (concat == nullptr || concat->subs.empty()) return false;
  for (const Hir& sub : concat->subs) {
    const auto* literal = sub.get<syntax::hir::Literal>();
    if (literal != nullptr ? literal->bytes.empty() : !is_atom_class(sub)) return false;
  }
  return true;
}

std::uint32_t AtomTrie::intern_byte(std::uint8_t byte) {
  std::uint32_t& id = byte_atoms_[byte];
  if (id != kNoAtom) return id;
  Atom atom;
  set_bytes(atom.first_bytes, byte, byte);
  atom.ranges.push_back(Transition{byte, byte, StateID::new_unchecked(0)});
  id = static_cast<std::uint32_t>(atoms_.size());
  atoms_.push_back(std::move(atom));
  return id;
}

std::uint32_t AtomTrie::intern_class(const Hir& node) {
  const syntax::hir::Class& cls = *node.get<syntax::hir::Class>();
  const syntax::hir::ClassBytes* bytes = cls.bytes();
  const syntax::hir::ClassUnicode* unicode = cls.unicode();
  // Byte atoms share one key form whichever kind of class they came from,
  // so [a-z] as bytes and as ASCII characters are the same atom; a class of
  // one byte is the atom of that byte.
  const bool byte_atom = bytes != nullptr || unicode->is_ascii();
  std::string& key = scratch_key_;
  key.clear();
  if (byte_atom) {
    key += 'b';
    auto append = [&](const auto& ranges) {
      for (const auto& r : ranges) {
        key += static_cast<char>(r.start);
        key += static_cast<char>(r.end);
      }
    };
    if (bytes != nullptr) {
      append(bytes->ranges());
    } else {
      append(unicode->ranges());
    }
    if (key.size() == 3 && key[1] == key[2]) return intern_byte(static_cast<std::uint8_t>(key[1]));
  } else {
    key += 'u';
    for (const auto& r : unicode->ranges()) {
      for (const char32_t bound : {r.start, r.end}) {
        for (int shift = 0; shift < 32; shift += 8) key += static_cast<char>((bound >> shift) & 0xFF);
      }
    }
  }
  if (const auto found = atom_ids_.find(key); found != atom_ids_.end()) return found->second;
  Atom atom;
  if (byte_atom) {
    for (std::size_t i = 1; i + 1 < key.size(); i += 2) {
      const auto first = static_cast<std::uint8_t>(key[i]);
      const auto last = static_cast<std::uint8_t>(key[i + 1]);
      set_bytes(atom.first_bytes, first, last);
      atom.ranges.push_back(Transition{first, last, StateID::new_unchecked(0)});
    }
  } else {
    for (const auto& r : unicode->ranges()) set_bytes(atom.first_bytes, lead_byte(r.start), lead_byte(r.end));
    atom.character = &node;
  }
  const auto id = static_cast<std::uint32_t>(atoms_.size());
  atoms_.push_back(std::move(atom));
  atom_ids_.emplace(key, id);
  return id;
}

bool AtomTrie::overlap(std::uint32_t a, std::uint32_t b) const {
  const ByteSet& x = atoms_[a].first_bytes;
  const ByteSet& y = atoms_[b].first_bytes;
  return ((x[0] & y[0]) | (x[1] & y[1]) | (x[2] & y[2]) | (x[3] & y[3])) != 0;
}

BuildResult<void> AtomTrie::step(std::uint32_t& prev, std::uint32_t atom) {
  TrieState& state = states_[prev];
  const std::uint32_t first = state.active_start();
  // Look back through the active chunk for a branch on the same atom; a
  // branch on an overlapping atom in between must keep its place ahead.
  for (std::size_t i = state.transitions.size(); i > first; --i) {
    const TrieTransition& t = state.transitions[i - 1];
    if (t.atom == atom) {
      prev = t.next;
      return {};
    }
    if (overlap(t.atom, atom)) break;
  }
  if (states_.size() >= kIdLimit) return build_err(BuildError::too_many_states(states_.size()));
  const auto next = static_cast<std::uint32_t>(states_.size());
  state.transitions.push_back(TrieTransition{atom, next});
  // `state` may dangle once `states_` grows: add the branch first.
  states_.emplace_back();
  prev = next;
  return {};
}

BuildResult<void> AtomTrie::add(const Hir& item) {
  item_atoms_.clear();
  auto add_node = [&](const Hir& node) {
    if (const auto* literal = node.get<syntax::hir::Literal>()) {
      for (const std::uint8_t byte : literal->bytes) item_atoms_.push_back(intern_byte(byte));
    } else {
      item_atoms_.push_back(intern_class(node));
    }
  };
  if (const auto* concat = item.get<syntax::hir::Concat>()) {
    for (const Hir& sub : concat->subs) add_node(sub);
  } else {
    add_node(item);
  }
  if (reverse_) std::reverse(item_atoms_.begin(), item_atoms_.end());
  std::uint32_t prev = 0;
  for (const std::uint32_t atom : item_atoms_) {
    if (BuildResult<void> r = step(prev, atom); !r.ok()) return r;
  }
  states_[prev].record_match();
  return {};
}

BuildResult<Fragment> AtomTrie::compile(Builder& builder, const CompileClass& compile_class) const {
  using Branch = PendingBranch<TrieTransition>;
  // One atom's own states leading to `target`.
  auto emit_atom = [&](const Branch& branch) -> BuildResult<StateID> {
    const Atom& atom = atoms_[branch.edge.atom];
    if (atom.character != nullptr) {
      BuildResult<Fragment> fragment = compile_class(*atom.character);
      if (!fragment.ok()) return std::move(fragment).take_error();
      if (BuildResult<void> r = builder.patch(fragment.value().end, branch.target); !r.ok()) {
        return std::move(r).take_error();
      }
      return fragment.value().start;
    }
    std::vector<Transition> ranges = atom.ranges;
    for (Transition& t : ranges) t.next = branch.target;
    return ranges.size() == 1 ? builder.add_range(ranges[0]) : builder.add_sparse(std::move(ranges));
  };

  std::vector<Transition> merged;
  // A chunk's alternates: when no two atoms can begin on one byte, their
  // order does not matter and the byte atoms share one Sparse state.
  auto emit_chunk = [&](const std::vector<Branch>& branches, std::vector<StateID>& alternates) -> BuildResult<void> {
    ByteSet seen{};
    bool disjoint = true;
    for (const Branch& branch : branches) {
      const ByteSet& first = atoms_[branch.edge.atom].first_bytes;
      for (std::size_t w = 0; w < 4; ++w) {
        if ((seen[w] & first[w]) != 0) disjoint = false;
        seen[w] |= first[w];
      }
    }
    if (disjoint) {
      merged.clear();
      for (const Branch& branch : branches) {
        for (Transition t : atoms_[branch.edge.atom].ranges) {
          t.next = branch.target;
          merged.push_back(t);
        }
      }
      std::sort(merged.begin(), merged.end(),
                [](const Transition& a, const Transition& b) { return a.start < b.start; });
      if (!merged.empty()) {
        BuildResult<StateID> emitted = merged.size() == 1 ? builder.add_range(merged[0]) : builder.add_sparse(merged);
        if (!emitted.ok()) return std::move(emitted).take_error();
        alternates.push_back(emitted.value());
      }
    }
    for (const Branch& branch : branches) {
      if (disjoint && atoms_[branch.edge.atom].character == nullptr) continue;
      BuildResult<StateID> emitted = emit_atom(branch);
      if (!emitted.ok()) return std::move(emitted).take_error();
      alternates.push_back(emitted.value());
    }
    return {};
  };
  return emit_chunked_trie(builder, states_, emit_chunk);
}

}  // namespace zk::regex::nfa::thompson
