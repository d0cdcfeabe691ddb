// Fuzz target: builds an expression from the input bytes with the HIR
// constructors and checks what must hold for any expression: extraction in
// both directions stays within its limits, optimisation keeps a finite
// sequence small, copies are equal, the tree has the shape the constructors
// promise, and the byte-set algebra agrees with a 256-bit reference.
#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "regex/syntax/hir/hir.h"
#include "regex/syntax/hir/literal.h"

namespace {

using namespace zk::regex::syntax::hir;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

ClassBytes byte_class(Input& in, std::bitset<256>& members) {
  std::vector<ClassBytesRange> ranges;
  for (std::size_t n = in.next() % 4; n > 0; --n) {
    ClassBytesRange r(in.next(), in.next());
    for (unsigned b = r.start; b <= r.end; ++b) members.set(b);
    ranges.push_back(r);
  }
  return ClassBytes(std::move(ranges));
}

void check_byte_algebra(Input& in) {
  std::bitset<256> ma;
  std::bitset<256> mb;
  ClassBytes a = byte_class(in, ma);
  ClassBytes b = byte_class(in, mb);
  std::bitset<256> expected;
  switch (in.next() % 5) {
    case 0: a.union_(b), expected = ma | mb; break;
    case 1: a.intersect(b), expected = ma & mb; break;
    case 2: a.difference(b), expected = ma & ~mb; break;
    case 3: a.symmetric_difference(b), expected = ma ^ mb; break;
    default: a.negate(), expected = ~ma; break;
  }
  std::bitset<256> got;
  for (std::size_t i = 0; i < a.ranges().size(); ++i) {
    const ClassBytesRange& r = a.ranges()[i];
    if (i > 0) check(r.start > a.ranges()[i - 1].end + 1, "byte ranges canonical");
    for (unsigned v = r.start; v <= r.end; ++v) got.set(v);
  }
  check(got == expected, "byte set algebra");
}

Hir build(Input& in) {
  // Post-order construction on a heap stack: each op either pushes a leaf
  // or combines the top entries.
  std::vector<Hir> stack;
  while (!in.empty() && stack.size() < 4096) {
    std::uint8_t op = in.next();
    switch (op % 9) {
      case 0: {
        std::vector<std::uint8_t> bytes;
        for (std::size_t n = in.next() % 4; n > 0; --n) bytes.push_back(in.next() % 4 == 0 ? in.next() : 'a' + in.next() % 3);
        stack.push_back(Hir::literal(std::move(bytes)));
        break;
      }
      case 1: {
        std::vector<ClassUnicodeRange> ranges;
        for (std::size_t n = in.next() % 3; n > 0; --n) {
          std::uint32_t a = in.next() | (in.next() % 8 == 0 ? std::uint32_t(in.next()) << 8 : 0);
          std::uint32_t b = a + in.next() % 16;
          if (auto r = ClassUnicodeRange::scalar_range(a, b)) ranges.push_back(*r);
        }
        stack.push_back(Hir::class_(ClassUnicode(std::move(ranges))));
        break;
      }
      case 2: {
        std::bitset<256> unused;
        stack.push_back(Hir::class_(byte_class(in, unused)));
        break;
      }
      case 3: stack.push_back(Hir::look(static_cast<Look>(1u << (in.next() % 18)))); break;
      case 4:
        if (!stack.empty()) {
          std::uint32_t min = in.next() % 12;
          std::optional<std::uint32_t> max;
          if (in.next() % 2) max = min + in.next() % 4;
          Hir sub = std::move(stack.back());
          stack.pop_back();
          stack.push_back(Hir::repetition(Repetition(min, max, in.next() % 2 == 0, std::move(sub))));
        }
        break;
      case 5:
        if (!stack.empty()) {
          Hir sub = std::move(stack.back());
          stack.pop_back();
          stack.push_back(Hir::capture(Capture(in.next(), std::nullopt, std::move(sub))));
        }
        break;
      case 6:
      case 7: {
        std::size_t n = std::min<std::size_t>(stack.size(), in.next() % 4);
        std::vector<Hir> subs(std::make_move_iterator(stack.end() - static_cast<std::ptrdiff_t>(n)),
                              std::make_move_iterator(stack.end()));
        stack.erase(stack.end() - static_cast<std::ptrdiff_t>(n), stack.end());
        stack.push_back(op % 9 == 6 ? Hir::concat(std::move(subs)) : Hir::alternation(std::move(subs)));
        break;
      }
      default: check_byte_algebra(in); break;
    }
  }
  return Hir::concat(std::move(stack));
}

// The shape every constructor promises, checked over the whole tree with a
// heap stack: no empty literal; a class empty only as the never-matching
// byte class, else of two or more elements; no repetition of {0,0} or
// {1,1}; concatenations of two or more children, none a concatenation or
// empty, no two adjacent literals; alternations of two or more children,
// none an alternation.
void check_shape(const Hir& root) {
  std::vector<const Hir*> stack{&root};
  while (!stack.empty()) {
    const Hir& hir = *stack.back();
    stack.pop_back();
    if (const Literal* lit = hir.get<Literal>()) {
      check(!lit->bytes.empty(), "literal not empty");
    } else if (const Class* cls = hir.get<Class>()) {
      if (cls->is_empty()) {
        check(cls->bytes() != nullptr, "never-match is the empty byte class");
      } else {
        check(!cls->literal().has_value(), "class of two or more elements");
      }
    } else if (const Repetition* rep = hir.get<Repetition>()) {
      check(!(rep->min == 0 && rep->max == 0u) && !(rep->min == 1 && rep->max == 1u), "repetition bounds");
      stack.push_back(rep->sub.get());
    } else if (const Capture* cap = hir.get<Capture>()) {
      stack.push_back(cap->sub.get());
    } else if (const Concat* concat = hir.get<Concat>()) {
      check(concat->subs.size() >= 2, "concatenation of two or more");
      for (std::size_t i = 0; i < concat->subs.size(); ++i) {
        const Hir& sub = concat->subs[i];
        check(!sub.is<Concat>() && !sub.is<Empty>(), "concatenation child");
        check(i == 0 || !(sub.is<Literal>() && concat->subs[i - 1].is<Literal>()), "adjacent literals merged");
        stack.push_back(&sub);
      }
    } else if (const Alternation* alt = hir.get<Alternation>()) {
      check(alt->subs.size() >= 2, "alternation of two or more");
      for (const Hir& sub : alt->subs) {
        check(!sub.is<Alternation>(), "alternation child");
        stack.push_back(&sub);
      }
    }
  }
}

// A finite sequence holds at most `limit_total` literals, or the elements
// of one class when the whole expression is that class.
void check_sequence(const LiteralSeq& seq, const LiteralExtractor& extractor) {
  if (seq.is_finite()) {
    check(*seq.len() <= std::max(extractor.limit_total(), extractor.limit_class()), "sequence within its limit");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t settings = in.next();
  Hir hir = build(in);
  Hir copy = hir;
  check(copy == hir, "copy equals original");
  check_shape(hir);
  check(!debug(hir).empty(), "debug text");
  LiteralExtractor extractor;
  if (settings & 1) extractor.limit_class(3).limit_repeat(3).limit_literal_len(5).limit_total(8);
  // Classes larger than the total limit.
  if (settings & 2) extractor.limit_class(6).limit_total(4);
  for (ExtractDirection direction : {ExtractDirection::Prefix, ExtractDirection::Suffix}) {
    extractor.direction(direction);
    LiteralSeq seq = extractor.extract(hir);
    check_sequence(seq, extractor);
    if (seq.is_finite()) {
      for (const ExtractedLiteral& l : *seq.literals()) check(l.len() <= extractor.limit_literal_len(), "literal length");
    }
    seq.optimize(direction);
    check_sequence(seq, extractor);
    if (seq.is_finite()) check(seq.min_literal_len().value_or(1) > 0, "optimised sequence has no empty literal");
  }
  return 0;
}
