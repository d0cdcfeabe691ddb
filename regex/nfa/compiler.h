// The Thompson compiler: `Hir` values to one forward or reverse NFA.
//
// Each sub-expression compiles to a fragment (start, end) of intermediate
// states in the builder, and fragments are joined by patching: literals to
// chains of byte ranges, classes to Sparse states (non-ASCII Unicode classes
// through the UTF-8 compilers), alternations of literals to a literal trie
// and other alternations to one union, repetitions to the forms that keep
// the preference order right and the epsilon closures small. Pattern i
// becomes pattern ID i inside its implicit capture group 0, and an
// unanchored prefix (a lazy any-byte loop) is added unless every pattern is
// anchored at its start. A reverse NFA reads concatenations and literals
// back to front and mirrors its assertions.
//
// The `Hir` is walked with an explicit stack of frames on the heap, so the
// call depth does not depend on the pattern's nesting. A counted repetition
// compiles its sub-expression once per copy; the size limit, checked on
// every add, is what stops a pattern from growing without bound.
//
// A compiler serves one compilation at a time on one thread; the NFA it
// returns is independent of it.
#pragma once

#include <span>
#include <vector>

#include "regex/nfa/builder.h"
#include "regex/nfa/config.h"
#include "regex/nfa/utf8_compiler.h"
#include "regex/syntax/hir/hir.h"

namespace zk::regex::nfa::thompson {

class Compiler {
 public:
  // A compiler with every option unset.
  Compiler();

  // Merges `config` into the compiler's configuration (its set options win).
  Compiler& configure(const Config& config);
  const Config& config() const { return config_; }

  // The NFA of `hirs`, pattern i as pattern ID i, or the first build error.
  // The list may be empty (an NFA of zero patterns whose starts are Fail).
  BuildResult<NFA> build_from_hirs(std::span<const syntax::hir::Hir> hirs);
  BuildResult<NFA> build_from_hirs(std::span<const syntax::hir::Hir* const> hirs);

 private:
  friend class HirWalk;

  Config config_;
  Builder builder_;
  Utf8State utf8_state_;
  Utf8SuffixCache utf8_suffix_;
};

}  // namespace zk::regex::nfa::thompson
