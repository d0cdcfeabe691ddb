// Required-literal extraction over a heap stack of frames, the inner
// literals' quality gates, and the fast line regex.
//
// A frame stands for a repetition, concatenation or alternation whose
// children are still being extracted; leaves (empty, look, literal, class)
// are answered at once and captures are looked through. A concatenation may
// finish before its last child (a sequence that cannot match, or one good
// enough to keep), and an alternation once it is infinite: the children
// after that are never walked.

// g++ 12 at -O2 reports the frames' optional sequences as maybe
// uninitialised where they are only read after being engaged.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "regexmatcher/required_literals.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "platform/fatal.h"
#include "regex/meta/builder.h"
#include "regex/meta/config.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::regexmatcher {

namespace hir = regex::syntax::hir;
using hir::ExtractedLiteral;
using hir::LiteralSeq;

namespace {

// One exact empty literal: what an empty expression or a look contributes.
RequiredLiteralSeq exact_empty() { return RequiredLiteralSeq{LiteralSeq::singleton(ExtractedLiteral::exact_of({})), true}; }

bool has_exact(const LiteralSeq& seq) {
  const LiteralSeq::Literals* literals = seq.literals();
  return literals && std::any_of(literals->begin(), literals->end(), [](const ExtractedLiteral& l) { return l.exact; });
}

bool has_poisonous(const LiteralSeq& seq) {
  const LiteralSeq::Literals* literals = seq.literals();
  return literals && std::any_of(literals->begin(), literals->end(), [](const ExtractedLiteral& l) { return l.is_poisonous(); });
}

// Finite, no poisonous literal, the shortest at least 3 bytes, at most 8.
bool is_really_good(const LiteralSeq& seq) {
  if (!seq.is_finite() || seq.is_empty() || has_poisonous(seq)) return false;
  return *seq.min_literal_len() >= 3 && *seq.len() <= 8;
}

void check_total(const RequiredLiteralLimits& limits, const LiteralSeq& seq) {
  if (seq.is_finite() && *seq.len() > limits.limit_total) {
    platform::fatal_internal_error("required literal sequence exceeds its total limit");
  }
}

RequiredLiteralSeq of_literal(const RequiredLiteralLimits& limits, const hir::Literal& literal) {
  ExtractedLiteral extracted = ExtractedLiteral::exact_of(literal.bytes);
  extracted.keep_first_bytes(limits.limit_literal_len);
  return RequiredLiteralSeq{LiteralSeq::singleton(std::move(extracted)), true};
}

RequiredLiteralSeq of_class(const RequiredLiteralLimits& limits, const hir::Class& cls) {
  LiteralSeq::Literals literals;
  if (const hir::ClassBytes* bytes = cls.bytes()) {
    std::size_t count = 0;
    for (const hir::ClassBytesRange& range : bytes->ranges()) count += std::size_t{range.end} - range.start + 1;
    if (count > limits.limit_class) return RequiredLiteralSeq{LiteralSeq::infinite(), true};
    for (const hir::ClassBytesRange& range : bytes->ranges()) {
      for (unsigned b = range.start; b <= range.end; ++b) {
        literals.push_back(ExtractedLiteral::exact_byte(static_cast<std::uint8_t>(b)));
      }
    }
  } else {
    std::size_t count = 0;
    for (const hir::ClassUnicodeRange& range : cls.unicode()->ranges()) {
      count += std::size_t{range.end} - range.start + 1;
      if (count > limits.limit_class) return RequiredLiteralSeq{LiteralSeq::infinite(), true};
    }
    for (const hir::ClassUnicodeRange& range : cls.unicode()->ranges()) {
      for (char32_t c = range.start; c <= range.end; ++c) {
        std::vector<std::uint8_t> encoded;
        regex::syntax::utf8::append_utf8(c, encoded);
        literals.push_back(ExtractedLiteral::exact_of(std::move(encoded)));
      }
    }
  }
  LiteralSeq seq(std::move(literals));
  seq.keep_first_bytes(limits.limit_literal_len);
  return RequiredLiteralSeq{std::move(seq), true};
}

// The unrolled repetition of a sub-expression whose literals are `sub`.
RequiredLiteralSeq of_repetition(const RequiredLiteralLimits& limits, const hir::Repetition& rep,
                                 RequiredLiteralSeq sub) {
  if (rep.min == 0) {
    if (rep.max != 1u) sub.seq.make_inexact();
    if (rep.greedy) return required_literals_union(limits, std::move(sub), exact_empty());
    return required_literals_union(limits, exact_empty(), std::move(sub));
  }
  if (!rep.max) {
    sub.seq.make_inexact();
    return sub;
  }
  const bool counted_exactly = rep.min == *rep.max;
  RequiredLiteralSeq seq = exact_empty();
  const std::size_t rounds = std::min<std::size_t>(rep.min, limits.limit_repeat);
  for (std::size_t i = 0; i < rounds; ++i) {
    if (!has_exact(seq.seq)) break;
    if (!counted_exactly && (!seq.seq.is_finite() || seq.seq.is_empty())) break;
    seq = required_literals_cross(limits, std::move(seq), sub);
  }
  if (!counted_exactly || rep.min > limits.limit_repeat) seq.seq.make_inexact();
  return seq;
}

// A repetition, concatenation or alternation whose children are being
// extracted.
struct Frame {
  const hir::Hir* node;
  // The next child to extract.
  std::size_t next = 0;
  // The concatenation's current sequence, or the alternation's union.
  RequiredLiteralSeq current;
  // The concatenation's saved candidate.
  std::optional<RequiredLiteralSeq> saved;
};

// A leaf's sequence, or none when `node` needs a frame.
std::optional<RequiredLiteralSeq> of_leaf(const RequiredLiteralLimits& limits, const hir::Hir& node) {
  if (const hir::Literal* literal = node.get<hir::Literal>()) return of_literal(limits, *literal);
  if (const hir::Class* cls = node.get<hir::Class>()) return of_class(limits, *cls);
  if (node.is<hir::Empty>() || node.is<hir::Look>()) return exact_empty();
  return std::nullopt;
}

const hir::Hir* through_captures(const hir::Hir* node) {
  while (const hir::Capture* cap = node->get<hir::Capture>()) node = cap->sub.get();
  return node;
}

// What a frame asks for next: a child to extract, or its finished sequence.
struct Step {
  const hir::Hir* child = nullptr;
  std::optional<RequiredLiteralSeq> done;
};

// Takes the result of the frame's last requested child (if any) and says
// what comes next.
Step advance(const RequiredLiteralLimits& limits, Frame& frame, std::optional<RequiredLiteralSeq> child) {
  if (const hir::Repetition* rep = frame.node->get<hir::Repetition>()) {
    if (!child) return Step{rep->sub.get(), std::nullopt};
    return Step{nullptr, of_repetition(limits, *rep, std::move(*child))};
  }
  if (const hir::Concat* concat = frame.node->get<hir::Concat>()) {
    if (child) {
      frame.current = required_literals_cross(limits, std::move(frame.current), std::move(*child));
      ++frame.next;
    }
    if (frame.next == concat->subs.size()) {
      if (frame.saved) return Step{nullptr, required_literals_choose(std::move(*frame.saved), std::move(frame.current))};
      return Step{nullptr, std::move(frame.current)};
    }
    if (!has_exact(frame.current.seq)) {
      // Nothing more can be appended to these literals: keep them, or the
      // better of them and the earlier candidate, and start over.
      if (frame.current.seq.is_empty() || is_really_good(frame.current.seq)) {
        return Step{nullptr, std::move(frame.current)};
      }
      if (frame.saved) {
        frame.saved = required_literals_choose(std::move(*frame.saved), std::move(frame.current));
      } else {
        frame.saved = std::move(frame.current);
      }
      frame.current = exact_empty();
      frame.current.prefix = false;
    }
    return Step{&concat->subs[frame.next], std::nullopt};
  }
  const hir::Alternation& alt = *frame.node->get<hir::Alternation>();
  if (child) {
    frame.current = required_literals_union(limits, std::move(frame.current), std::move(*child));
    ++frame.next;
  }
  if (frame.next == alt.subs.size() || !frame.current.seq.is_finite()) return Step{nullptr, std::move(frame.current)};
  return Step{&alt.subs[frame.next], std::nullopt};
}

// Starts the extraction of `node`: its sequence when it is a leaf, else a
// new frame on the stack.
std::optional<RequiredLiteralSeq> start(const RequiredLiteralLimits& limits, const hir::Hir* node,
                                        std::vector<Frame>& stack) {
  node = through_captures(node);
  if (std::optional<RequiredLiteralSeq> leaf = of_leaf(limits, *node)) return leaf;
  Frame frame{node, 0, RequiredLiteralSeq{}, std::nullopt};
  if (node->is<hir::Concat>()) frame.current = exact_empty();
  stack.push_back(std::move(frame));
  return std::nullopt;
}

}  // namespace

RequiredLiteralSeq required_literals_of_hir(const RequiredLiteralLimits& limits, const hir::Hir& root) {
  std::vector<Frame> stack;
  std::optional<RequiredLiteralSeq> value = start(limits, &root, stack);
  while (!stack.empty()) {
    Step step = advance(limits, stack.back(), std::move(value));
    value.reset();
    if (step.child) {
      value = start(limits, step.child, stack);
    } else {
      value = std::move(step.done);
      stack.pop_back();
    }
  }
  return std::move(*value);
}

RequiredLiteralSeq required_literals_cross(const RequiredLiteralLimits& limits, RequiredLiteralSeq s1,
                                           RequiredLiteralSeq s2) {
  if (!s2.prefix) return required_literals_choose(std::move(s1), std::move(s2));
  if (s1.seq.is_finite() && s2.seq.is_finite()) {
    std::size_t product = 0;
    if (__builtin_mul_overflow(*s1.seq.len(), *s2.seq.len(), &product) || product > limits.limit_total) {
      s2.seq.make_infinite();
    }
  }
  // Infinite operands are settled by the cross itself: an infinite s2 makes
  // s1 infinite when it holds an empty literal, else inexact.
  s1.seq.cross_forward(s2.seq);
  check_total(limits, s1.seq);
  s1.seq.keep_first_bytes(limits.limit_literal_len);
  return s1;
}

RequiredLiteralSeq required_literals_union(const RequiredLiteralLimits& limits, RequiredLiteralSeq s1,
                                           RequiredLiteralSeq s2) {
  const bool prefix = s1.prefix && s2.prefix;
  if (s1.seq.is_finite() && s2.seq.is_finite() && *s1.seq.len() + *s2.seq.len() > limits.limit_total) {
    s1.seq.keep_first_bytes(4);
    s1.seq.dedup();
    s2.seq.keep_first_bytes(4);
    s2.seq.dedup();
    if (*s1.seq.len() + *s2.seq.len() > limits.limit_total) s2.seq.make_infinite();
  }
  // An infinite s1 stays infinite and empties s2; an infinite s2 makes the
  // union infinite.
  s1.seq.union_(s2.seq);
  check_total(limits, s1.seq);
  s1.prefix = prefix;
  return s1;
}

RequiredLiteralSeq required_literals_choose(RequiredLiteralSeq s1, RequiredLiteralSeq s2) {
  s1.seq.make_inexact();
  s2.seq.make_inexact();
  if (!s1.seq.is_finite()) return s2;
  if (!s2.seq.is_finite()) return s1;
  if (has_poisonous(s1.seq)) return s2;
  if (has_poisonous(s2.seq)) return s1;
  if (s1.seq.is_empty()) return s2;
  if (s2.seq.is_empty()) return s1;
  const std::size_t min1 = *s1.seq.min_literal_len();
  const std::size_t min2 = *s2.seq.min_literal_len();
  if (min1 != min2) return min1 > min2 ? s1 : s2;
  return *s1.seq.len() < *s2.seq.len() ? s2 : s1;
}

std::optional<LiteralSeq> inner_literals_for_line_search(const hir::Hir& hir, const RegexBackedConfig& config,
                                                         const regex::meta::Regex& regex) {
  if (!config.line_terminator) return std::nullopt;
  if (regex.is_accelerated() && !hir.properties().look_set().contains_word_unicode()) return std::nullopt;
  if (hir.properties().is_alternation_literal()) return std::nullopt;
  LiteralSeq seq = required_literals_of_hir(RequiredLiteralLimits(), hir).seq;
  seq.optimize(hir::ExtractDirection::Prefix);
  if (!seq.is_finite() || seq.is_empty() || has_poisonous(seq)) return std::nullopt;
  const std::size_t count = *seq.len();
  if (count >= 2) {
    const std::size_t shortest = *seq.min_literal_len();
    if (shortest <= 1 && count > 3) return std::nullopt;
    if (shortest >= 2 && count > 64) return std::nullopt;
  }
  return seq;
}

platform::Result<std::optional<regex::meta::Regex>, RegexBackedError> build_fast_line_regex(
    const std::optional<LiteralSeq>& literals) {
  if (!literals || !literals->is_finite() || literals->is_empty()) return std::optional<regex::meta::Regex>{};
  std::vector<hir::Hir> alternatives;
  for (const ExtractedLiteral& literal : *literals->literals()) alternatives.push_back(hir::Hir::literal(literal.bytes));
  const hir::Hir alternation = hir::Hir::alternation(std::move(alternatives));
  regex::meta::Builder builder;
  builder.configure(regex::meta::Config().set_utf8_empty(false));
  platform::Result<regex::meta::Regex, regex::meta::BuildError> built = builder.build_from_hirs(std::span(&alternation, 1));
  if (!built.ok()) return platform::make_err(RegexBackedError::from_build_error(built.error()));
  return std::optional<regex::meta::Regex>(std::move(built).value());
}

}  // namespace zk::regexmatcher
