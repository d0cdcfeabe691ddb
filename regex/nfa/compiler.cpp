// The Thompson compiler: the checks and the pattern loop of
// `build_from_hirs`, and the explicit-stack walk that compiles one `Hir`.

#include "regex/nfa/compiler.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/fatal.h"
#include "regex/nfa/atom_trie.h"
#include "regex/nfa/literal_trie.h"

namespace zk::regex::nfa::thompson {

using syntax::hir::Hir;
using syntax::hir::Look;

const char* capture_selection_name(CaptureSelection which) {
  switch (which) {
    case CaptureSelection::All:
      return "All";
    case CaptureSelection::Implicit:
      return "Implicit";
    case CaptureSelection::None:
      return "None";
  }
  return "All";
}

// Settings that `other` has set win; those it leaves unset keep this config's value. Successive
// `configure` calls therefore add up: a size limit set in one call survives a later call that sets
// only the reverse flag.
Config Config::overwrite(const Config& other) const {
  Config merged = *this;
  if (other.nfa_size_limit_) merged.nfa_size_limit_ = other.nfa_size_limit_;
  if (other.look_matcher_) merged.look_matcher_ = other.look_matcher_;
  if (other.utf8_) merged.utf8_ = other.utf8_;
  if (other.reverse_) merged.reverse_ = other.reverse_;
  if (other.shrink_) merged.shrink_ = other.shrink_;
  if (other.which_captures_) merged.which_captures_ = other.which_captures_;
  return merged;
}

namespace {

// The assertion a reverse NFA tests in place of `look`.
Look mirror(Look look) {
  // A reverse NFA reads the haystack from its end towards its start, so start and end assertions
  // trade places. The swap is its own inverse: mirroring twice gives back the first assertion.
  switch (look) {
    case Look::Start:
      return Look::End;
    case Look::End:
      return Look::Start;
    case Look::StartLF:
      return Look::EndLF;
    case Look::EndLF:
      return Look::StartLF;
    case Look::StartCRLF:
      return Look::EndCRLF;
    case Look::EndCRLF:
      return Look::StartCRLF;
    case Look::WordStartAscii:
      return Look::WordEndAscii;
    case Look::WordEndAscii:
      return Look::WordStartAscii;
    case Look::WordStartUnicode:
      return Look::WordEndUnicode;
    case Look::WordEndUnicode:
      return Look::WordStartUnicode;
    case Look::WordStartHalfAscii:
      return Look::WordEndHalfAscii;
    case Look::WordEndHalfAscii:
      return Look::WordStartHalfAscii;
    case Look::WordStartHalfUnicode:
      return Look::WordEndHalfUnicode;
    case Look::WordEndHalfUnicode:
      return Look::WordStartHalfUnicode;
    // Assertions without a start or end partner above are tested unchanged in both directions.
    default:
      return look;
  }
}

// What a frame of the walk is doing.
enum class Task : std::uint8_t {
  Pass,         // a node that compiles to its only child's fragment
  Concat,       // items in order (reverse: last first)
  Alternation,  // two or more items under one union
  Capture,      // capture start, the child, capture end
  ZeroOrOne,    // x?
  StarSingle,   // x* for x that cannot match empty: one union
  StarEmpty,    // x* as (x+)?
  Exactly,      // x{n}: n copies in a row
  AtLeast,      // x{n,} for n >= 1: n copies, a loop on the last
  Bounded,      // x{n,m}: n copies, then m - n optional ones to a shared end
};

// Work left for one unfinished node. The pointers borrow from the `Hir` being compiled, which must
// stay alive and unmoved until the walk ends.
struct Frame {
  explicit Frame(Task t) : task(t) {}

  Task task;
  // The child compiled by every step (Pass, Capture, repetitions) or the
  // item list (Concat, Alternation).
  const Hir* sub = nullptr;
  const std::vector<Hir>* items = nullptr;
  // Children compiled so far.
  std::uint32_t done = 0;
  // Children to compile: items, copies or (Bounded) required copies.
  std::uint32_t count = 0;
  // Bounded: optional copies still to compile.
  std::uint32_t optional = 0;
  // Capture: the group's index.
  std::uint32_t group_index = 0;
  // Picks the kind of union the repetition tasks create.
  bool greedy = true;
  // Whether `first` and `last` hold real states yet. Concat and the copy tasks test it to tell the
  // first fragment, which has nothing before it, from later ones that must be linked to `last`.
  bool have_first = false;
  // Bounded: the required copies are done, the optional ones under way.
  bool in_optional = false;
  // Task-specific states: the fragment's start, the last end, and up to two
  // more (union, shared end, last copy's start).
  StateID first;
  // The open end of what is built so far; the next fragment's start is patched onto it.
  StateID last;
  // The union: made before the child for ZeroOrOne and StarSingle, after the second item for
  // Alternation, and anew for each optional copy of Bounded.
  StateID u;
  // The shared end for Alternation. For AtLeast it is the start of the latest copy. Bounded first
  // uses it that way too, then overwrites it with the shared end once the required copies are
  // done.
  StateID x;
};

}  // namespace

// One compilation's view of the compiler: the settings it reads and the
// work stack of the walk.
class HirWalk {
 public:
  // The reverse flag and capture selection are read once here, so the compiler must be configured
  // before the walk is made. The builder and the UTF-8 caches are borrowed, and successive
  // `compile` calls add to the same NFA.
  explicit HirWalk(Compiler& compiler)
      : builder_(compiler.builder_),
        utf8_state_(compiler.utf8_state_),
        utf8_suffix_(compiler.utf8_suffix_),
        reverse_(compiler.config_.get_reverse()),
        which_(compiler.config_.get_which_captures()) {}

  // The fragment of `hir`; with `group0`, wrapped in capture group 0.
  BuildResult<Fragment> compile(const Hir& hir, bool group0);

 private:
  // Starts compiling `hir`: a leaf's fragment goes to `result`, any other
  // node becomes a frame (which may add its leading states at once).
  BuildResult<void> begin(const Hir& hir);
  BuildResult<void> begin_capture(std::uint32_t index, const std::optional<std::string>& name, const Hir& sub);
  BuildResult<void> begin_repetition(const syntax::hir::Repetition& rep);
  // Advances the top frame with the fragment its last child produced (none
  // on its first step): pushes the next child or finishes the frame.
  BuildResult<void> step(std::optional<Fragment> child);
  BuildResult<void> step_copies(std::optional<Fragment> child);
  BuildResult<Fragment> leaf(const Hir& hir);
  BuildResult<Fragment> literal(const std::vector<std::uint8_t>& bytes);
  BuildResult<Fragment> byte_class(std::span<const Transition> ranges);
  // Callers patch the way into the child before the way out for greedy and lazy repetitions alike.
  // The kind of union chosen here is therefore all that makes a lazy repetition prefer leaving.
  BuildResult<StateID> add_union(bool greedy) {
    return greedy ? builder_.add_union({}) : builder_.add_union_reverse({});
  }
  // Popping destroys the top frame, so references to it are dead afterwards. The fragment is taken
  // by value, which lets callers build it from the frame's own fields.
  void finish(Fragment fragment) {
    stack_.pop_back();
    result_ = fragment;
  }
  BuildResult<void> patch(StateID from, StateID to) { return builder_.patch(from, to); }

  Builder& builder_;
  Utf8State& utf8_state_;
  Utf8SuffixCache& utf8_suffix_;
  const bool reverse_;
  const CaptureSelection which_;
  // Nesting in the pattern grows this vector instead of the call stack, so a deeply nested pattern
  // does not cause deep recursion here.
  std::vector<Frame> stack_;
  // The node that the next iteration starts, and the fragment finished last.
  const Hir* pending_ = nullptr;
  // Passes a fragment from a finished child to its parent frame, or to the caller of `compile`
  // when no frame is left.
  std::optional<Fragment> result_;
};

// Returns the error of a failed step from the enclosing function.
#define ZK_TRY(expr)                                                       \
  do {                                                                     \
    auto zk_try_result = (expr);                                           \
    if (!zk_try_result.ok()) return std::move(zk_try_result).take_error(); \
  } while (0)

// Declares `var` as the value of a step, or returns its error.
#define ZK_TRY_ASSIGN(var, expr)                                       \
  auto var##_result = (expr);                                          \
  if (!var##_result.ok()) return std::move(var##_result).take_error(); \
  auto var = var##_result.value()

// Each round starts the pending child, if there is one, and then steps the top frame. A step
// either names another child in `pending_` or finishes its frame and leaves a fragment in
// `result_` for the frame below. Leftovers are cleared first because one walk serves several
// calls, and an earlier one may have stopped on an error.
BuildResult<Fragment> HirWalk::compile(const Hir& hir, bool group0) {
  stack_.clear();
  result_.reset();
  pending_ = nullptr;
  if (group0) {
    static const std::optional<std::string> kNoName;
    ZK_TRY(begin_capture(0, kNoName, hir));
  } else {
    ZK_TRY(begin(hir));
  }
  while (true) {
    if (pending_ != nullptr) {
      const Hir* next = pending_;
      pending_ = nullptr;
      // The depth tells the two outcomes of `begin` apart: a leaf leaves the stack as it was and
      // has set `result_`, while any other unfinished node has pushed a frame.
      const std::size_t depth = stack_.size();
      ZK_TRY(begin(*next));
      if (stack_.size() > depth) continue;  // a new frame: run its first step
    }
    // No frame is left to take the fragment, so `result_` belongs to the root.
    if (stack_.empty()) break;
    std::optional<Fragment> child = std::move(result_);
    // Moving from an optional leaves it engaged. Without the reset, a newly pushed frame would
    // take this old fragment for the output of its own child.
    result_.reset();
    ZK_TRY(step(child));
  }
  if (!result_) platform::fatal_internal_error("compilation finished without a fragment");
  return *result_;
}

BuildResult<void> HirWalk::begin(const Hir& hir) {
  const syntax::hir::HirKind& kind = hir.kind();
  if (const auto* concat = std::get_if<syntax::hir::Concat>(&kind)) {
    // An empty concatenation matches the empty string. It is handled here because a Concat frame
    // with no items would finish with `first` and `last` never set.
    if (concat->subs.empty()) {
      ZK_TRY_ASSIGN(e, builder_.add_empty());
      result_ = Fragment{e, e};
      return {};
    }
    Frame frame(Task::Concat);
    frame.items = &concat->subs;
    frame.count = static_cast<std::uint32_t>(concat->subs.size());
    stack_.push_back(frame);
    return {};
  }
  if (const auto* alternation = std::get_if<syntax::hir::Alternation>(&kind)) {
    const auto& subs = alternation->subs;
    // At least two items are required, so an empty alternation does not count as all literals and
    // still reaches the fail state below, and a single item becomes a Pass frame.
    bool all_literals = subs.size() >= 2;
    for (const Hir& sub : subs) all_literals = all_literals && sub.is<syntax::hir::Literal>();
    if (all_literals) {
      LiteralTrie trie = reverse_ ? LiteralTrie::reverse() : LiteralTrie::forward();
      for (const Hir& sub : subs) ZK_TRY(trie.add(sub.get<syntax::hir::Literal>()->bytes));
      ZK_TRY_ASSIGN(fragment, trie.compile(builder_));
      result_ = fragment;
      return {};
    }
    if (subs.size() >= AtomTrie::kMinItems &&
        std::all_of(subs.begin(), subs.end(), [](const Hir& sub) { return AtomTrie::is_atom_sequence(sub); })) {
      // Many items of literals and classes share their prefixes (suffixes
      // when reverse) in the trie, which matches as the union would.
      AtomTrie trie = reverse_ ? AtomTrie::reverse() : AtomTrie::forward();
      for (const Hir& sub : subs) ZK_TRY(trie.add(sub));
      // The trie calls back into `leaf` for its nodes. That is sound in the middle of a walk
      // because `leaf` only adds states and never touches the stack, `pending_` or `result_`.
      ZK_TRY_ASSIGN(fragment, trie.compile(builder_, [this](const Hir& node) { return leaf(node); }));
      result_ = fragment;
      return {};
    }
    // An alternation with no branches can match nothing, not even the empty string, hence a fail
    // state and not an Empty one.
    if (subs.empty()) {
      ZK_TRY_ASSIGN(f, builder_.add_fail());
      result_ = Fragment{f, f};
      return {};
    }
    // Pass reads `sub` and Alternation reads `items`, so both are filled in. An Alternation frame
    // always has two or more items, which its last step needs for its union to exist.
    Frame frame(subs.size() == 1 ? Task::Pass : Task::Alternation);
    frame.items = &subs;
    frame.sub = &subs[0];
    frame.count = static_cast<std::uint32_t>(subs.size());
    stack_.push_back(frame);
    return {};
  }
  if (const auto* capture = std::get_if<syntax::hir::Capture>(&kind)) {
    return begin_capture(capture->index, capture->name, *capture->sub);
  }
  if (const auto* rep = std::get_if<syntax::hir::Repetition>(&kind)) return begin_repetition(*rep);
  ZK_TRY_ASSIGN(fragment, leaf(hir));
  result_ = fragment;
  return {};
}

BuildResult<void> HirWalk::begin_capture(std::uint32_t index, const std::optional<std::string>& name, const Hir& sub) {
  // With Implicit, group 0 is kept while group 3, for example, becomes a Pass frame: its contents
  // are compiled but no capture states are added.
  const bool keep = which_ == CaptureSelection::All || (which_ == CaptureSelection::Implicit && index == 0);
  Frame frame(keep ? Task::Capture : Task::Pass);
  frame.sub = &sub;
  frame.count = 1;
  if (keep) {
    util::GroupName shared;
    if (name) shared = std::make_shared<const std::string>(*name);
    // The start state is added before the child and the end state only after it, in `step`. Until
    // then the start has no successor.
    ZK_TRY_ASSIGN(start, builder_.add_capture_start(index, std::move(shared)));
    frame.first = start;
    frame.group_index = index;
  }
  stack_.push_back(frame);
  return {};
}

// Chooses the shape from the bounds: x{0,1} is ZeroOrOne, x{3} is Exactly with count 3, x{2,} is
// AtLeast with count 2, and x{2,5} is Bounded with count 2 and optional 3. The x{0,1} test comes
// first, as Bounded would otherwise take it.
BuildResult<void> HirWalk::begin_repetition(const syntax::hir::Repetition& rep) {
  Frame frame(Task::Exactly);
  frame.sub = rep.sub.get();
  frame.greedy = rep.greedy;
  if (rep.min == 0 && rep.max == 1u) {
    frame.task = Task::ZeroOrOne;
    frame.count = 1;
    ZK_TRY_ASSIGN(u, add_union(rep.greedy));
    frame.u = u;
  } else if (!rep.max) {
    if (rep.min == 0) {
      const std::optional<std::uint64_t> min_len = rep.sub->properties().minimum_len();
      frame.count = 1;
      // An unknown minimum length is treated like zero. With a single union, (|a)* would go wrong:
      // following the empty branch leads back to the union already visited, so `a` is explored
      // before the exit. In the (x+)? form the empty branch reaches a second union, whose exit
      // then comes ahead of `a`, as the branch order asks.
      if (min_len && *min_len > 0) {
        frame.task = Task::StarSingle;
        ZK_TRY_ASSIGN(u, add_union(rep.greedy));
        frame.u = u;
      } else {
        frame.task = Task::StarEmpty;
      }
    } else {
      frame.task = Task::AtLeast;
      frame.count = rep.min;
    }
  } else if (*rep.max == rep.min) {
    frame.count = rep.min;
  } else {
    frame.task = Task::Bounded;
    frame.count = rep.min;
    // The subtraction is unsigned and relies on max not being below min; equal bounds were taken
    // by the branch above.
    frame.optional = *rep.max - rep.min;
  }
  if ((frame.task == Task::Exactly || frame.task == Task::Bounded) && frame.count == 0) {
    // Zero required copies: one Empty state stands for them.
    ZK_TRY_ASSIGN(e, builder_.add_empty());
    // The Empty state plays the part of a copy already compiled. x{0,0} is then just this state,
    // and in x{0,5} the first optional copy's union is patched onto it.
    frame.first = e;
    frame.last = e;
    frame.have_first = true;
  }
  stack_.push_back(frame);
  return {};
}

BuildResult<void> HirWalk::step(std::optional<Fragment> child) {
  // The reference stays valid through a step because steps do not push frames; they only set
  // `pending_`, and the main loop pushes later.
  Frame& f = stack_.back();
  switch (f.task) {
    case Task::Pass:
      if (!child) {
        pending_ = f.sub;
        return {};
      }
      finish(*child);
      return {};

    case Task::Concat:
      if (child) {
        if (!f.have_first) {
          f.first = child->start;
          f.have_first = true;
        } else {
          ZK_TRY(patch(f.last, child->start));
        }
        f.last = child->end;
      }
      if (f.done < f.count) {
        // In reverse the items are taken from the back: with three items the order is 2, 1, 0.
        // Each child's own contents are reversed when it is compiled.
        const std::uint32_t i = reverse_ ? f.count - 1 - f.done : f.done;
        ++f.done;
        pending_ = &(*f.items)[i];
        return {};
      }
      finish(Fragment{f.first, f.last});
      return {};

    case Task::Alternation:
      if (child) {
        // `done` counts children already handed out, so a value of 1 here means the fragment in
        // hand is the first item's. It is only stored, since the union does not exist yet.
        if (f.done == 1) {
          f.first = child->start;
          f.last = child->end;
        } else if (f.done == 2) {
          ZK_TRY_ASSIGN(u, builder_.add_union({}));
          ZK_TRY_ASSIGN(x, builder_.add_empty());
          Frame& g = stack_.back();
          g.u = u;
          g.x = x;
          // The first item must be patched into the union before the second, and later items
          // follow in turn: the order of alternates is the order of preference, and leftmost
          // branches win.
          ZK_TRY(patch(u, g.first));
          ZK_TRY(patch(g.last, x));
          ZK_TRY(patch(u, child->start));
          ZK_TRY(patch(child->end, x));
        } else {
          ZK_TRY(patch(f.u, child->start));
          ZK_TRY(patch(child->end, f.x));
        }
      }
      {
        Frame& g = stack_.back();
        if (g.done < g.count) {
          pending_ = &(*g.items)[g.done++];
          return {};
        }
        finish(Fragment{g.u, g.x});
      }
      return {};

    case Task::Capture: {
      if (!child) {
        pending_ = f.sub;
        return {};
      }
      // Copied out of the frame, since `finish` pops it.
      const StateID start = f.first;
      ZK_TRY_ASSIGN(end, builder_.add_capture_end(f.group_index));
      ZK_TRY(patch(start, child->start));
      ZK_TRY(patch(child->end, end));
      finish(Fragment{start, end});
      return {};
    }

    case Task::ZeroOrOne: {
      if (!child) {
        pending_ = f.sub;
        return {};
      }
      const StateID u = f.u;
      ZK_TRY_ASSIGN(x, builder_.add_empty());
      ZK_TRY(patch(u, child->start));
      // The skip edge goes in after the child's edge, the order that `add_union` relies on for
      // both greedy and lazy forms.
      ZK_TRY(patch(u, x));
      ZK_TRY(patch(child->end, x));
      finish(Fragment{u, x});
      return {};
    }

    case Task::StarSingle: {
      if (!child) {
        pending_ = f.sub;
        return {};
      }
      const StateID u = f.u;
      ZK_TRY(patch(u, child->start));
      ZK_TRY(patch(child->end, u));
      // The union is both start and end. Its exit is added when the enclosing node patches this
      // fragment's end, which makes it the second alternate, after the child.
      finish(Fragment{u, u});
      return {};
    }

    case Task::StarEmpty: {
      if (!child) {
        pending_ = f.sub;
        return {};
      }
      const bool greedy = f.greedy;
      // `p` is the loop of x+ and sits behind the child; `q` is the outer ? that can skip it all.
      // Both take the child first and the shared end `x` second. Entering through `q` and looping
      // through `p` keeps an empty pass from returning to the union it came from.
      ZK_TRY_ASSIGN(p, add_union(greedy));
      ZK_TRY(patch(child->end, p));
      ZK_TRY(patch(p, child->start));
      ZK_TRY_ASSIGN(q, add_union(greedy));
      ZK_TRY_ASSIGN(x, builder_.add_empty());
      ZK_TRY(patch(q, child->start));
      ZK_TRY(patch(q, x));
      ZK_TRY(patch(p, x));
      finish(Fragment{q, x});
      return {};
    }

    case Task::Exactly:
    case Task::AtLeast:
    case Task::Bounded:
      return step_copies(child);
  }
  return {};
}

// Each copy compiles the same subtree again, so nested counts multiply: (x{10}){10} adds a hundred
// copies of x. For x{2,4}, copy 1 leads to copy 2, then to union u1, which offers copy 3 or the
// shared end; copy 3 leads to u2, which offers copy 4 or the shared end; copy 4 leads to the
// shared end.
BuildResult<void> HirWalk::step_copies(std::optional<Fragment> child) {
  Frame& f = stack_.back();
  if (child) {
    if (!f.in_optional) {
      if (!f.have_first) {
        f.first = child->start;
        f.have_first = true;
      } else {
        ZK_TRY(patch(f.last, child->start));
      }
      f.x = child->start;  // AtLeast loops on the last copy
      f.last = child->end;
    } else {
      // The optional copy just compiled, behind the union `u`.
      ZK_TRY(patch(f.last, f.u));
      ZK_TRY(patch(f.u, child->start));
      ZK_TRY(patch(f.u, f.x));
      f.last = child->end;
    }
  }
  if (!f.in_optional) {
    if (f.done < f.count) {
      ++f.done;
      pending_ = f.sub;
      return {};
    }
    if (f.task == Task::Exactly) {
      finish(Fragment{f.first, f.last});
      return {};
    }
    if (f.task == Task::AtLeast) {
      ZK_TRY_ASSIGN(u, add_union(f.greedy));
      // The fragment ends at the union, which so far only loops back to the last copy. For x{3,}
      // that is the third copy. The way out is the alternate added when the enclosing node patches
      // this end.
      const Fragment fragment{f.first, u};
      ZK_TRY(patch(f.last, u));
      ZK_TRY(patch(u, f.x));
      finish(fragment);
      return {};
    }
    // From here `x` no longer means the last copy's start. This switch happens once, after the
    // required copies, and every optional union then skips to this one state.
    ZK_TRY_ASSIGN(x, builder_.add_empty());
    f.x = x;
    f.in_optional = true;
  }
  if (f.optional > 0) {
    --f.optional;
    ZK_TRY_ASSIGN(u, add_union(f.greedy));
    f.u = u;
    pending_ = f.sub;
    return {};
  }
  // The last optional copy has no union after it, so its end is joined to the shared end directly.
  ZK_TRY(patch(f.last, f.x));
  finish(Fragment{f.first, f.x});
  return {};
}

// Compiles nodes that need no frame. Targets given as state 0 are placeholders: the real successor
// is patched in later, or set by `byte_class`.
BuildResult<Fragment> HirWalk::leaf(const Hir& hir) {
  const syntax::hir::HirKind& kind = hir.kind();
  if (hir.is<syntax::hir::Empty>()) {
    ZK_TRY_ASSIGN(e, builder_.add_empty());
    return Fragment{e, e};
  }
  if (const auto* lit = std::get_if<syntax::hir::Literal>(&kind)) return literal(lit->bytes);
  if (const auto* look = std::get_if<Look>(&kind)) {
    ZK_TRY_ASSIGN(id, builder_.add_look(reverse_ ? mirror(*look) : *look, StateID::new_unchecked(0)));
    return Fragment{id, id};
  }
  const auto* cls = std::get_if<syntax::hir::Class>(&kind);
  // `begin` sends every other kind of node elsewhere, and the trie accepts only literals and
  // classes, so arriving here means the walk itself is inconsistent.
  if (cls == nullptr) platform::fatal_internal_error("compiling a non-leaf HIR node as a leaf");
  std::vector<Transition> ranges;
  if (const syntax::hir::ClassBytes* bytes = cls->bytes()) {
    ranges.reserve(bytes->ranges().size());
    for (const auto& r : bytes->ranges()) ranges.push_back(Transition{r.start, r.end, StateID::new_unchecked(0)});
    return byte_class(ranges);
  }
  const syntax::hir::ClassUnicode& unicode = *cls->unicode();
  // ASCII code points are single bytes in UTF-8, so the casts lose nothing and the class can be
  // one byte class. Other classes may need sequences of several bytes and go to the UTF-8
  // compilers.
  if (unicode.is_ascii()) {
    ranges.reserve(unicode.ranges().size());
    for (const auto& r : unicode.ranges()) {
      ranges.push_back(Transition{static_cast<std::uint8_t>(r.start), static_cast<std::uint8_t>(r.end),
                                  StateID::new_unchecked(0)});
    }
    return byte_class(ranges);
  }
  if (reverse_) return compile_utf8_reverse(builder_, utf8_suffix_, unicode);
  return compile_utf8_forward(builder_, utf8_state_, unicode);
}

BuildResult<Fragment> HirWalk::literal(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) {
    ZK_TRY_ASSIGN(e, builder_.add_empty());
    return Fragment{e, e};
  }
  std::optional<Fragment> fragment;
  const std::size_t n = bytes.size();
  for (std::size_t k = 0; k < n; ++k) {
    // A chain of one-byte ranges, one state per byte. For "abc" a reverse NFA gets c, b, a, as it
    // meets the last byte first.
    const std::uint8_t byte = bytes[reverse_ ? n - 1 - k : k];
    ZK_TRY_ASSIGN(id, builder_.add_range(Transition{byte, byte, StateID::new_unchecked(0)}));
    if (!fragment) {
      fragment = Fragment{id, id};
    } else {
      ZK_TRY(patch(fragment->end, id));
      fragment->end = id;
    }
  }
  return *fragment;
}

// All ranges lead to one shared Empty state, so the fragment has a single end to patch however
// many ranges there are. The ranges keep their given order.
BuildResult<Fragment> HirWalk::byte_class(std::span<const Transition> ranges) {
  ZK_TRY_ASSIGN(end, builder_.add_empty());
  std::vector<Transition> transitions(ranges.begin(), ranges.end());
  for (Transition& t : transitions) t.next = end;
  ZK_TRY_ASSIGN(start, builder_.add_sparse(std::move(transitions)));
  return Fragment{start, end};
}

Compiler::Compiler() = default;

Compiler& Compiler::configure(const Config& config) {
  config_ = config_.overwrite(config);
  return *this;
}

// Only pointers are gathered, so the nodes are not copied and must outlive the call.
BuildResult<NFA> Compiler::build_from_hirs(std::span<const Hir> hirs) {
  std::vector<const Hir*> pointers;
  pointers.reserve(hirs.size());
  for (const Hir& hir : hirs) pointers.push_back(&hir);
  return build_from_hirs(std::span<const Hir* const>(pointers));
}

BuildResult<NFA> Compiler::build_from_hirs(std::span<const Hir* const> hirs) {
  if (hirs.size() > kIdLimit) return build_err(BuildError::too_many_patterns(hirs.size()));
  const bool reverse = config_.get_reverse();
  // Refused for any selection but None, even when the patterns contain no groups, because each
  // pattern is also wrapped in group 0.
  if (reverse && config_.get_which_captures() != CaptureSelection::None) {
    return build_err(BuildError::unsupported_captures());
  }
  // Drops the states of an earlier build, including one that stopped on an error, so that a
  // compiler can be used again. The settings must be in place before the first state is added.
  builder_.clear();
  builder_.set_utf8(config_.get_utf8());
  builder_.set_reverse(reverse);
  builder_.set_look_matcher(config_.get_look_matcher());
  ZK_TRY(builder_.set_size_limit(config_.get_nfa_size_limit()));

  // True only if every pattern must begin where the scan begins: at the haystack's start, or at
  // its end in reverse. A single unanchored pattern makes it false; with no patterns it stays
  // true.
  bool all_anchored = true;
  for (const Hir* hir : hirs) {
    const syntax::hir::Properties& props = hir->properties();
    all_anchored = all_anchored && (reverse ? props.look_set_suffix().contains(Look::End)
                                            : props.look_set_prefix().contains(Look::Start));
  }

  HirWalk walk(*this);
  Fragment prefix;
  if (all_anchored) {
    // Trying later positions could not help, so the unanchored start is an Empty state leading
    // straight to the anchored start.
    ZK_TRY_ASSIGN(e, builder_.add_empty());
    prefix = Fragment{e, e};
  } else {
    // (?s-u:.)*?: skip any bytes, preferring to start a match.
    const Hir any = Hir::repetition(syntax::hir::Repetition(
        0, std::nullopt, false, Hir::class_(syntax::hir::ClassBytes({syntax::hir::ClassBytesRange(0x00, 0xFF)}))));
    // Compiled without group 0, since skipped bytes belong to no pattern. One byte cannot match
    // empty, so this is a StarSingle whose start and end are the same lazy union.
    ZK_TRY_ASSIGN(fragment, walk.compile(any, false));
    prefix = fragment;
  }

  std::vector<Fragment> patterns;
  patterns.reserve(hirs.size());
  for (const Hir* hir : hirs) {
    ZK_TRY(builder_.start_pattern());
    ZK_TRY_ASSIGN(group, walk.compile(*hir, true));
    ZK_TRY_ASSIGN(match, builder_.add_match());
    ZK_TRY(builder_.patch(group.end, match));
    // The pattern's own start leaves out the skipping prefix. It is the capture start of group 0
    // when that is kept, and otherwise the start of the pattern's contents.
    builder_.finish_pattern(group.start);
    patterns.push_back(Fragment{group.start, match});
  }

  Fragment joined;
  if (patterns.empty()) {
    ZK_TRY_ASSIGN(f, builder_.add_fail());
    joined = Fragment{f, f};
  } else if (patterns.size() == 1) {
    joined = patterns[0];
  } else {
    ZK_TRY_ASSIGN(u, builder_.add_union({}));
    ZK_TRY_ASSIGN(x, builder_.add_empty());
    // Patterns enter the union in the order they were given, so an earlier pattern is preferred
    // over a later one.
    for (const Fragment& p : patterns) {
      ZK_TRY(builder_.patch(u, p.start));
      ZK_TRY(builder_.patch(p.end, x));
    }
    joined = Fragment{u, x};
  }
  // For an unanchored prefix this adds the exit to its lazy union, after the edge to the byte
  // class, which is what makes starting a match preferred over skipping a byte.
  ZK_TRY(builder_.patch(prefix.end, joined.start));
  // The first start skips the prefix and serves anchored searches; the second enters through it.
  // Both lead to the same pattern states.
  return builder_.build(joined.start, prefix.start);
}

}  // namespace zk::regex::nfa::thompson
