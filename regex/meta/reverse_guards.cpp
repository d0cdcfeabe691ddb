// The reverse-strategy guards. Each walk keeps its pending nodes on a heap
// stack; the suffix removal keeps one frame per open concatenation or
// repetition and hands each finished result to the frame below.
#include "regex/meta/reverse_guards.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "literal/bytesearch/bytesearch.h"
#include "platform/fatal.h"
#include "regex/util/decode.h"

namespace zk::regex::meta {

namespace hir = syntax::hir;

namespace {

// The node under any capture groups around it.
const hir::Hir& without_captures(const hir::Hir& h) {
  // Nested groups are peeled in a loop, so `((a))` yields the node for `a`. The result points into
  // `h` and lives no longer than it does.
  const hir::Hir* at = &h;
  while (const hir::Capture* cap = at->get<hir::Capture>()) at = cap->sub.get();
  return *at;
}

// True only when both bounds are known and equal. A pattern without a maximum, such as `a+`, has
// no fixed length.
bool has_fixed_length(const hir::Hir& h) {
  const hir::Properties& props = h.properties();
  return props.minimum_len() && props.maximum_len() && *props.minimum_len() == *props.maximum_len();
}

// An unknown maximum counts as not zero-width, so only nodes proven to consume nothing, such as
// `^`, pass.
bool is_zero_width(const hir::Hir& h) {
  const std::optional<std::uint64_t> max = h.properties().maximum_len();
  return max && *max == 0;
}

// Both branches give the same answer; from 16 bytes on the search goes through `memchr_fwd`, which
// returns null when the byte is absent.
bool literal_contains_byte(const std::vector<std::uint8_t>& bytes, std::uint8_t b) {
  if (bytes.size() >= 16) return literal::bytesearch::memchr_fwd(b, bytes.data(), bytes.data() + bytes.size()) != nullptr;
  return std::find(bytes.begin(), bytes.end(), b) != bytes.end();
}

template <class Ranges, class Value>
bool ranges_contain(const Ranges& ranges, Value v) {
  // Ranges include both ends, so a range whose start equals its end holds one value.
  for (const auto& r : ranges) {
    if (r.start <= v && v <= r.end) return true;
  }
  return false;
}

}  // namespace

// Answers true when in doubt: false is a proof that no match of `h` contains `b`, while true
// promises nothing. The guards below rely on the false answer. Repetition counts are ignored, so
// the sub-expression of `a*` is still searched.
bool hir_may_contain_byte(const hir::Hir& h, std::uint8_t b) {
  std::vector<const hir::Hir*> pending{&h};
  while (!pending.empty()) {
    const hir::Hir* node = pending.back();
    pending.pop_back();
    if (const hir::Capture* cap = node->get<hir::Capture>()) {
      pending.push_back(cap->sub.get());
    } else if (const hir::Repetition* rep = node->get<hir::Repetition>()) {
      pending.push_back(rep->sub.get());
    } else if (const hir::Literal* lit = node->get<hir::Literal>()) {
      if (literal_contains_byte(lit->bytes, b)) return true;
    } else if (const hir::Class* cls = node->get<hir::Class>()) {
      if (const hir::ClassBytes* bytes = cls->bytes()) {
        // UTF-8 writes ASCII as single bytes and everything else with bytes from 0x80 up. A
        // smaller `b` can therefore be looked up as a character, while a larger one might be part
        // of some encoded character and is reported as possible without decoding the class.
        if (ranges_contain(bytes->ranges(), b)) return true;
      } else if (b >= 0x80 || ranges_contain(cls->unicode()->ranges(), static_cast<char32_t>(b))) {
        return true;
      }
    } else if (const hir::Concat* concat = node->get<hir::Concat>()) {
      for (const hir::Hir& sub : concat->subs) pending.push_back(&sub);
    } else if (const hir::Alternation* alt = node->get<hir::Alternation>()) {
      for (const hir::Hir& sub : alt->subs) pending.push_back(&sub);
    }
    // Empty and Look match no byte.
  }
  return false;
}

// Proves that nothing in `literal` can be matched by the class, byte by byte for a byte class and
// character by character for a Unicode one. An empty literal passes.
bool class_avoids_literal(const hir::Class& cls, std::span<const std::uint8_t> literal) {
  if (const hir::ClassBytes* bytes = cls.bytes()) {
    for (std::uint8_t b : literal) {
      if (ranges_contain(bytes->ranges(), b)) return false;
    }
    return true;
  }
  const hir::ClassUnicode& unicode = *cls.unicode();
  std::size_t at = 0;
  while (at < literal.size()) {
    const util::Utf8Decoded decoded = util::decode_utf8_forward(literal, at);
    // Bytes that do not decode to a character cannot be compared with a Unicode class, so the
    // proof fails.
    if (!decoded.is_char()) return false;
    if (ranges_contain(unicode.ranges(), decoded.ch)) return false;
    const char32_t ch = decoded.ch;
    // Steps over the character by its UTF-8 length: U+00E9 is below 0x800, so it takes 2 bytes.
    at += ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
  }
  return true;
}

// Proves that `h` and `cls` have no character in common, by checking every literal and class in
// the tree. One overlap, or one pair that cannot be compared, gives false; optional parts count as
// if present.
bool hir_avoids_class(const hir::Hir& h, const hir::Class& cls) {
  std::vector<const hir::Hir*> pending{&h};
  while (!pending.empty()) {
    const hir::Hir* node = pending.back();
    pending.pop_back();
    if (const hir::Literal* lit = node->get<hir::Literal>()) {
      if (!class_avoids_literal(cls, lit->bytes)) return false;
    } else if (const hir::Class* other = node->get<hir::Class>()) {
      // A byte class and a Unicode class have different units, so their ranges are not intersected
      // and the proof is given up.
      if (other->is_unicode() != cls.is_unicode()) return false;
      if (const hir::ClassBytes* bytes = other->bytes()) {
        // The intersection changes its object, so it works on a copy and leaves the pattern's tree
        // as it was.
        hir::ClassBytes common = *bytes;
        common.intersect(*cls.bytes());
        if (!common.is_empty()) return false;
      } else {
        hir::ClassUnicode common = *other->unicode();
        common.intersect(*cls.unicode());
        if (!common.is_empty()) return false;
      }
    } else if (const hir::Repetition* rep = node->get<hir::Repetition>()) {
      pending.push_back(rep->sub.get());
    } else if (const hir::Capture* cap = node->get<hir::Capture>()) {
      pending.push_back(cap->sub.get());
    } else if (const hir::Concat* concat = node->get<hir::Concat>()) {
      for (const hir::Hir& sub : concat->subs) pending.push_back(&sub);
    } else if (const hir::Alternation* alt = node->get<hir::Alternation>()) {
      for (const hir::Hir& sub : alt->subs) pending.push_back(&sub);
    }
    // Empty and Look match no character.
  }
  return true;
}

// The item must be a class, or a repetition of one that occurs at least once, and must share
// nothing with the literals or the other items. In `[a-z]+[0-9]+` with the literal "foo", item 1
// qualifies: no digit occurs in "foo" or in `[a-z]`.
bool concat_item_is_isolated_class(std::span<const hir::Hir> items, std::size_t index,
                                   std::span<const hir::ExtractedLiteral> literals) {
  if (index >= items.size()) platform::fatal_internal_error("concatenation item index out of range");
  const hir::Hir& item = without_captures(items[index]);
  const hir::Class* cls = item.get<hir::Class>();
  if (cls == nullptr) {
    const hir::Repetition* rep = item.get<hir::Repetition>();
    // With a minimum of 0 the class could be absent from a match and would separate nothing, so
    // `[0-9]*` is refused.
    if (rep == nullptr || rep->min < 1) return false;
    cls = without_captures(*rep->sub).get<hir::Class>();
    if (cls == nullptr) return false;
  }
  for (const hir::ExtractedLiteral& literal : literals) {
    if (!class_avoids_literal(*cls, literal.bytes)) return false;
  }
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k != index && !hir_avoids_class(items[k], *cls)) return false;
  }
  return true;
}

// Looks for an isolated class at either end of a concatenation of two or more items. In
// `[a-z]+[0-9]+` with the literal "42" the last item fails, as it contains 4, but the first one
// passes.
bool concat_edge_class_is_isolated(const hir::Hir& h, std::span<const hir::ExtractedLiteral> literals) {
  const hir::Concat* concat = without_captures(h).get<hir::Concat>();
  if (concat == nullptr || concat->subs.size() < 2) return false;
  const std::vector<hir::Hir>& items = concat->subs;
  std::optional<std::size_t> first;
  std::size_t last = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Items such as `^` consume nothing, so the outermost item that can consume text counts as the
    // edge.
    if (is_zero_width(items[i])) continue;
    if (!first) first = i;
    last = i;
  }
  if (!first) return false;
  if (concat_item_is_isolated_class(items, last, literals)) return true;
  // When both edges are the same item it has already failed above, so it is not tried again.
  return *first != last && concat_item_is_isolated_class(items, *first, literals);
}

// Removes the first `n` bytes of `suffix` from the end of `h`, working right to left. It returns
// the shortened expression and the count still to be removed by whatever stands before it, or
// nothing if the bytes cannot be proven to end every match. In `[a-z]+(foo)(bar)` with "foobar",
// "bar" brings 6 down to 3 and "foo" brings 3 down to 0. The loop replaces recursion: `call` is
// the pending child, `result` its answer.
std::optional<std::pair<hir::Hir, std::size_t>> hir_without_suffix(const hir::Hir& h,
                                                                   std::span<const std::uint8_t> suffix,
                                                                   std::size_t n) {
  using Removal = std::optional<std::pair<hir::Hir, std::size_t>>;
  if (n > suffix.size()) platform::fatal_internal_error("suffix removal count exceeds the suffix length");

  // An open concatenation, its item `index` being shortened and the
  // shortened later items in `pieces`, last first (the earlier items are
  // copied only when it closes, so a deep chain is copied once); or an open
  // repetition, peeling whole iterations of `rep`'s sub-expression into
  // `pieces`, latest first. `n` is the count the pending child was given.
  struct Frame {
    const hir::Concat* concat = nullptr;
    const hir::Repetition* rep = nullptr;
    std::size_t index = 0;
    std::uint32_t min = 0;
    std::optional<std::uint32_t> max;
    std::vector<hir::Hir> pieces;
    std::size_t n = 0;
  };
  std::vector<Frame> frames;
  const hir::Hir* call = &h;
  std::size_t call_n = n;
  Removal result;

  // Peels one more iteration off the top repetition frame: the next call,
  // or false when its minimum is used up.
  auto peel = [&](Frame& frame) {
    // Only iterations below the minimum are certain to be there, so each one peeled lowers it:
    // `a+` gives up one "a" and becomes `a*`, and a second peel is refused. A known maximum falls
    // along with it.
    if (frame.min == 0) return false;
    --frame.min;
    if (frame.max && *frame.max > 0) --*frame.max;
    call = frame.rep->sub.get();
    call_n = frame.n;
    return true;
  };

  while (true) {
    if (call != nullptr) {
      // Start the removal from `call` with `call_n` bytes.
      const hir::Hir& node = without_captures(*call);
      call = nullptr;
      const std::size_t count = call_n;
      if (const hir::Literal* lit = node.get<hir::Literal>()) {
        const std::size_t c = lit->bytes.size();
        const std::size_t m = std::min(count, c);
        // Compares the literal's last m bytes with the m bytes of the suffix ending at `count`.
        // For "xfoo" and a count of 3 this leaves "x" with 0 to go; for "bar" against "foobar" it
        // leaves an empty expression with 3 to go.
        if (c == 0 || !std::equal(lit->bytes.end() - static_cast<std::ptrdiff_t>(m), lit->bytes.end(),
                                  suffix.begin() + static_cast<std::ptrdiff_t>(count - m))) {
          result = std::nullopt;
        } else if (c > m) {
          result.emplace(hir::Hir::literal(std::vector<std::uint8_t>(
                             lit->bytes.begin(), lit->bytes.end() - static_cast<std::ptrdiff_t>(m))),
                         0);
        } else {
          result.emplace(hir::Hir::empty(), count - c);
        }
      } else if (const hir::Concat* concat = node.get<hir::Concat>()) {
        Frame frame;
        frame.concat = concat;
        // Starts at the last item, as the suffix lies at the end of a match.
        frame.index = concat->subs.size() - 1;
        frame.n = count;
        call = &concat->subs[frame.index];
        call_n = count;
        frames.push_back(std::move(frame));
        continue;
      } else if (const hir::Repetition* rep = node.get<hir::Repetition>()) {
        if (count == 0) {
          // Nothing to peel: the repetition stands as it is.
          result.emplace(node, 0);
        } else {
          Frame frame;
          frame.rep = rep;
          frame.min = rep->min;
          frame.max = rep->max;
          frame.n = count;
          frames.push_back(std::move(frame));
          if (!peel(frames.back())) {
            frames.pop_back();
            result = std::nullopt;
          } else {
            continue;
          }
        }
      } else {
        // Other nodes, classes and look-arounds among them, have no literal bytes to take away, so
        // the removal fails even if a class has a single member.
        result = std::nullopt;
      }
    }

    // Hand `result` to the innermost open frame.
    if (frames.empty()) return result;
    Frame& frame = frames.back();
    // A child that failed or removed nothing fails its frame as well. The empty result then passes
    // down through the open frames, so no partial removal is returned.
    if (!result || result->second == frame.n) {
      frames.pop_back();
      result = std::nullopt;
      continue;
    }
    auto [piece, remaining] = std::move(*result);
    frame.n = remaining;
    if (frame.concat != nullptr) {
      frame.pieces.push_back(std::move(piece));
      // Goes on to the item before only while bytes remain. If the items run out first, the
      // concatenation closes and leaves the rest of the count to the frame below.
      if (frame.n > 0 && frame.index > 0) {
        --frame.index;
        call = &frame.concat->subs[frame.index];
        call_n = frame.n;
        continue;
      }
      std::vector<hir::Hir> items(frame.concat->subs.begin(),
                                  frame.concat->subs.begin() + static_cast<std::ptrdiff_t>(frame.index));
      // Pieces were collected from right to left, so they are read backwards to restore the
      // pattern's order.
      for (auto it = frame.pieces.rbegin(); it != frame.pieces.rend(); ++it) items.push_back(std::move(*it));
      // `frame` refers to the top of the stack, so its values must be used before the pop.
      result.emplace(hir::Hir::concat(std::move(items)), frame.n);
      frames.pop_back();
      continue;
    }
    if (!piece.is<hir::Empty>()) frame.pieces.push_back(std::move(piece));
    if (frame.n > 0) {
      // Bytes left over once the required iterations are used up end the whole removal; they are
      // not passed on to earlier items.
      if (peel(frame)) continue;
      frames.pop_back();
      result = std::nullopt;
      continue;
    }
    std::vector<hir::Hir> parts;
    // Rebuilds the iterations not peeled, followed by the shortened ones. `(ab){3}` without "bab"
    // loses one whole iteration and the "b" of another, which gives `(ab){1}` and then "a".
    hir::Hir rest = hir::Hir::repetition(hir::Repetition(frame.min, frame.max, frame.rep->greedy, *frame.rep->sub));
    if (!rest.is<hir::Empty>()) parts.push_back(std::move(rest));
    for (auto it = frame.pieces.rbegin(); it != frame.pieces.rend(); ++it) parts.push_back(std::move(*it));
    result.emplace(hir::Hir::concat(std::move(parts)), 0);
    frames.pop_back();
  }
}

// True for a single pattern that surely ends with `suffix` and whose remaining prefix passes one
// of three tests: a fixed length, an isolated class at an edge, or a suffix byte the prefix cannot
// contain. `[a-z]+\.txt` passes with ".txt" because of the dot; `[a-z]+foo` fails them all with
// "foo".
bool reverse_suffix_guard(std::span<const hir::Hir* const> hirs, std::span<const std::uint8_t> suffix) {
  if (hirs.size() != 1 || suffix.empty()) return false;
  const std::optional<std::pair<hir::Hir, std::size_t>> removed = hir_without_suffix(*hirs[0], suffix, suffix.size());
  // A count above 0 means the expression ran out before the suffix did, as with "bar" against
  // "foobar".
  if (!removed || removed->second != 0) return false;
  const hir::Hir& prefix = removed->first;
  if (has_fixed_length(prefix)) return true;
  const hir::ExtractedLiteral literal =
      hir::ExtractedLiteral::inexact_of(std::vector<std::uint8_t>(suffix.begin(), suffix.end()));
  if (concat_edge_class_is_isolated(prefix, std::span<const hir::ExtractedLiteral>(&literal, 1))) return true;
  for (std::uint8_t b : suffix) {
    if (!hir_may_contain_byte(prefix, b)) return true;
  }
  return false;
}

// Applies the same three tests to a prefix that is already split off. An empty list or an empty
// literal is refused at once, as it gives nothing to tell the prefix apart from.
bool reverse_inner_guard(const hir::Hir& prefix, std::span<const hir::ExtractedLiteral> literals) {
  if (literals.empty()) return false;
  for (const hir::ExtractedLiteral& literal : literals) {
    if (literal.bytes.empty()) return false;
  }
  // The byte test needs a single literal: with several, a byte missing from the prefix would speak
  // only for the literals that contain it.
  if (literals.size() == 1) {
    for (std::uint8_t b : literals[0].bytes) {
      if (!hir_may_contain_byte(prefix, b)) return true;
    }
  }
  if (has_fixed_length(prefix)) return true;
  return concat_edge_class_is_isolated(prefix, literals);
}

}  // namespace zk::regex::meta
