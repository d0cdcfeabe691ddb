// Constructors, properties, equality, copy, release and debug texts of the
// intermediate representation. Every walk over a tree uses a heap stack.
#include "regex/syntax/hir/hir.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <ostream>
#include <type_traits>

#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::syntax::hir {

namespace {

using Length = std::optional<std::uint64_t>;

// Builds and handles the trees of the intermediate representation. The Hir constructors simplify
// their input first, merging literals, splicing nested lists and turning alternatives into
// classes, and then compute the node's Properties from those its children already carry, so a tree
// is built from the leaves up and no property needs a walk. Copying, comparing, releasing and
// printing a tree keep their pending work on the heap, which lets deeply nested patterns pass
// without deep recursion. Taking a node's kind out leaves an Empty behind, so such a node should
// only be assigned or released.
constexpr std::uint64_t kMaxLength = std::numeric_limits<std::uint64_t>::max();

// Used for minimum lengths and capture counts. A clamped minimum is still a true lower bound,
// whereas a clamped maximum would not be an upper bound; maximum lengths therefore use the checked
// versions below.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kMaxLength - b ? kMaxLength : a + b; }

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? kMaxLength : product;
}

// An absent length means that no bound is known, and it spreads: an absent operand or an overflow
// makes the result absent.
Length checked_add(Length a, Length b) {
  std::uint64_t sum;
  if (!a || !b || __builtin_add_overflow(*a, *b, &sum)) return std::nullopt;
  return sum;
}

Length checked_mul(Length a, Length b) {
  std::uint64_t product;
  if (!a || !b || __builtin_mul_overflow(*a, *b, &product)) return std::nullopt;
  return product;
}

// The direct children of a node.
std::span<const Hir> children(const HirKind& kind) {
  if (const auto* rep = std::get_if<Repetition>(&kind)) {
    return rep->sub ? std::span<const Hir>(rep->sub.get(), 1) : std::span<const Hir>();
  }
  if (const auto* cap = std::get_if<Capture>(&kind)) {
    return cap->sub ? std::span<const Hir>(cap->sub.get(), 1) : std::span<const Hir>();
  }
  if (const auto* concat = std::get_if<Concat>(&kind)) return concat->subs;
  if (const auto* alt = std::get_if<Alternation>(&kind)) return alt->subs;
  return {};
}

std::span<Hir> children(HirKind& kind) {
  std::span<const Hir> view = children(static_cast<const HirKind&>(kind));
  // Casting the const away is allowed because the caller passed a mutable kind, which owns these
  // children.
  return {const_cast<Hir*>(view.data()), view.size()};
}

}  // namespace

// Classes.

std::optional<std::vector<std::uint8_t>> ClassUnicode::literal() const {
  // Only a class of exactly one character has a literal: one range whose ends are equal, such as a
  // to a.
  if (ranges().size() != 1 || ranges()[0].start != ranges()[0].end) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  utf8::append_utf8(ranges()[0].start, bytes);
  return bytes;
}

std::optional<ClassBytes> ClassUnicode::to_byte_class() const {
  // The check comes first because the casts below keep only 8 bits; ASCII values fit.
  if (!is_ascii()) return std::nullopt;
  std::vector<ClassBytesRange> ranges_out;
  for (const ClassUnicodeRange& r : ranges()) {
    ranges_out.emplace_back(static_cast<std::uint8_t>(r.start), static_cast<std::uint8_t>(r.end));
  }
  return ClassBytes(std::move(ranges_out));
}

std::optional<std::uint64_t> ClassUnicode::minimum_len() const {
  if (is_empty()) return std::nullopt;
  // The encoded length never falls as the character value grows, so the lowest character gives the
  // minimum and the highest the maximum. A class from "a" to "é" has lengths 1 and 2.
  return utf8::utf8_len(ranges().front().start);
}

std::optional<std::uint64_t> ClassUnicode::maximum_len() const {
  if (is_empty()) return std::nullopt;
  return utf8::utf8_len(ranges().back().end);
}

std::optional<std::vector<std::uint8_t>> ClassBytes::literal() const {
  if (ranges().size() != 1 || ranges()[0].start != ranges()[0].end) return std::nullopt;
  return std::vector<std::uint8_t>{ranges()[0].start};
}

std::optional<ClassUnicode> ClassBytes::to_unicode_class() const {
  // Bytes from 0x80 on are not characters by themselves, so only an ASCII class means the same in
  // both forms.
  if (!is_ascii()) return std::nullopt;
  std::vector<ClassUnicodeRange> ranges_out;
  for (const ClassBytesRange& r : ranges()) ranges_out.emplace_back(r.start, r.end);
  return ClassUnicode(std::move(ranges_out));
}

bool Class::is_empty() const {
  return std::visit([](const auto& c) { return c.is_empty(); }, value_);
}

std::optional<std::vector<std::uint8_t>> Class::literal() const {
  return std::visit([](const auto& c) { return c.literal(); }, value_);
}

// A Unicode class matches whole encoded characters; a byte class matches single bytes, which are
// valid UTF-8 alone only when ASCII.
bool Class::is_utf8() const { return is_unicode() || bytes()->is_ascii(); }

// Look kinds.

namespace {

struct LookInfo {
  const char* name;
  const char* symbol;
};

// Indexed by the position of a look kind's single bit, so the rows must stay in the order of the
// bits; a new kind needs a row here and a higher limit in look_info.
constexpr LookInfo kLookInfo[18] = {
    {"Start", "A"},
    {"End", "z"},
    {"StartLF", "^"},
    {"EndLF", "$"},
    {"StartCRLF", "r"},
    {"EndCRLF", "R"},
    {"WordAscii", "b"},
    {"WordAsciiNegate", "B"},
    {"WordUnicode", "\xF0\x9D\x9B\x83"},
    {"WordUnicodeNegate", "\xF0\x9D\x9A\xA9"},
    {"WordStartAscii", "<"},
    {"WordEndAscii", ">"},
    {"WordStartUnicode", "\xE3\x80\x88"},
    {"WordEndUnicode", "\xE3\x80\x89"},
    {"WordStartHalfAscii", "\xE2\x97\x81"},
    {"WordEndHalfAscii", "\xE2\x96\xB7"},
    {"WordStartHalfUnicode", "\xE2\x97\x80"},
    {"WordEndHalfUnicode", "\xE2\x96\xB6"},
};

const LookInfo& look_info(Look look) {
  auto bits = static_cast<std::uint32_t>(look);
  // Accepts exactly one set bit within the table. Clearing the lowest bit with bits & (bits - 1)
  // leaves 0 only for a single bit: 4 passes and selects row 2, while 6 leaves 4 and is refused.
  // The test for 0 also matters because the count of trailing zeros is undefined for 0.
  if (bits == 0 || (bits & (bits - 1)) != 0 || bits > (1u << 17)) fatal_internal_error("invalid look kind");
  return kLookInfo[__builtin_ctz(bits)];
}

}  // namespace

const char* look_name(Look look) { return look_info(look).name; }
const char* look_symbol(Look look) { return look_info(look).symbol; }

// Kinds with children.

Repetition::Repetition(std::uint32_t min_, std::optional<std::uint32_t> max_, bool greedy_, Hir sub_)
    : min(min_), max(max_), greedy(greedy_), sub(std::make_unique<Hir>(std::move(sub_))) {}

// Copies the sub-expression deeply, as each node owns its child alone; a null one stays null.
Repetition::Repetition(const Repetition& other)
    : min(other.min), max(other.max), greedy(other.greedy), sub(other.sub ? std::make_unique<Hir>(*other.sub) : nullptr) {}

Repetition& Repetition::operator=(const Repetition& other) {
  // The temporary selects the move assignment. The copy is complete before the old value is given
  // up, so a failing allocation leaves this object as it was.
  if (this != &other) *this = Repetition(other);
  return *this;
}

// Deleting through unique_ptr needs the complete Hir type, which is known here.
Repetition::~Repetition() = default;

Repetition Repetition::with_sub(Hir new_sub) const { return Repetition(min, max, greedy, std::move(new_sub)); }

bool Repetition::operator==(const Repetition& other) const {
  if (min != other.min || max != other.max || greedy != other.greedy) return false;
  // Two null sub-expressions are equal, and a null one differs from any present one; neither is
  // dereferenced.
  if (!sub || !other.sub) return !sub && !other.sub;
  return *sub == *other.sub;
}

Capture::Capture(std::uint32_t index_, std::optional<std::string> name_, Hir sub_)
    : index(index_), name(std::move(name_)), sub(std::make_unique<Hir>(std::move(sub_))) {}

Capture::Capture(const Capture& other)
    : index(other.index), name(other.name), sub(other.sub ? std::make_unique<Hir>(*other.sub) : nullptr) {}

Capture& Capture::operator=(const Capture& other) {
  if (this != &other) *this = Capture(other);
  return *this;
}

Capture::~Capture() = default;

bool Capture::operator==(const Capture& other) const {
  if (index != other.index || name != other.name) return false;
  if (!sub || !other.sub) return !sub && !other.sub;
  return *sub == *other.sub;
}

bool Concat::operator==(const Concat& other) const { return subs == other.subs; }
bool Alternation::operator==(const Alternation& other) const { return subs == other.subs; }

// Properties.

Properties Properties::empty() {
  PropertiesI p;
  p.minimum_len = 0;
  p.maximum_len = 0;
  // Zero captures take part in each match, which differs from an absent value, where the number
  // depends on the path taken.
  p.static_explicit_captures_len = 0;
  return Properties(p);
}

Properties Properties::literal(std::span<const std::uint8_t> bytes) {
  PropertiesI p;
  p.minimum_len = bytes.size();
  p.maximum_len = bytes.size();
  // Judged on this literal alone: one that holds only half of an encoded character is not UTF-8.
  // Hir::concat joins neighbouring literals before their properties are computed, so the halves of
  // one character are judged together.
  p.utf8 = utf8::is_valid_utf8(bytes);
  p.static_explicit_captures_len = 0;
  p.literal = true;
  p.alternation_literal = true;
  return Properties(p);
}

Properties Properties::class_(const Class& cls) {
  PropertiesI p;
  // Characters differ in encoded length, so a Unicode class supplies its own bounds; a byte class
  // that is not empty matches exactly one byte.
  if (const ClassUnicode* u = cls.unicode()) {
    p.minimum_len = u->minimum_len();
    p.maximum_len = u->maximum_len();
  } else if (!cls.is_empty()) {
    p.minimum_len = 1;
    p.maximum_len = 1;
  }
  p.utf8 = cls.is_utf8();
  p.static_explicit_captures_len = 0;
  return Properties(p);
}

Properties Properties::look(Look look) {
  PropertiesI p;
  p.minimum_len = 0;
  p.maximum_len = 0;
  LookSet set = LookSet::singleton(look);
  // An assertion consumes nothing, so it stands at the start and at the end of its own match, and
  // all five sets are the same.
  p.look_set = p.look_set_prefix = p.look_set_suffix = p.look_set_prefix_any = p.look_set_suffix_any = set;
  p.static_explicit_captures_len = 0;
  return Properties(p);
}

Properties Properties::repetition(const Repetition& rep) {
  const PropertiesI& sub = rep.sub->properties().record();
  PropertiesI p;
  // Each round adds at least the minimum and at most the maximum: "ab" repeated 2 to 3 times has
  // lengths 4 and 6. Without an upper count there is no maximum.
  p.minimum_len = sub.minimum_len ? std::optional(saturating_mul(*sub.minimum_len, rep.min)) : std::nullopt;
  p.maximum_len = rep.max ? checked_mul(sub.maximum_len, *rep.max) : std::nullopt;
  p.look_set = sub.look_set;
  p.look_set_prefix_any = sub.look_set_prefix_any;
  p.look_set_suffix_any = sub.look_set_suffix_any;
  p.utf8 = sub.utf8;
  p.explicit_captures_len = sub.explicit_captures_len;
  // With a minimum of 0 the sub-expression may be skipped, so its assertions are not required at
  // either end. They can still occur, which is why the "any" sets above are copied regardless.
  if (rep.min > 0) {
    p.look_set_prefix = sub.look_set_prefix;
    p.look_set_suffix = sub.look_set_suffix;
  }
  p.static_explicit_captures_len = sub.static_explicit_captures_len;
  // (a)? sets one group or none, so the number is not fixed and becomes absent. A sub-expression
  // without groups keeps its 0 however often it runs.
  if (rep.min == 0 && sub.static_explicit_captures_len.value_or(0) > 0) {
    p.static_explicit_captures_len = rep.max == 0u ? std::optional<std::uint64_t>(0) : std::nullopt;
  }
  return Properties(p);
}

Properties Properties::capture(const Capture& cap) {
  // A group changes neither what is matched nor its length, so the record is copied and only the
  // counts and the literal flags are adjusted.
  PropertiesI p = cap.sub->properties().record();
  p.explicit_captures_len = saturating_add(p.explicit_captures_len, 1);
  if (p.static_explicit_captures_len) p.static_explicit_captures_len = saturating_add(*p.static_explicit_captures_len, 1);
  // A captured literal is no longer a plain literal, because its position must be reported as
  // well.
  p.literal = false;
  p.alternation_literal = false;
  return Properties(p);
}

Properties Properties::concat(std::span<const Hir> subs) {
  PropertiesI p;
  // The sums start at 0 and the literal flags at true, the neutral values for the loop below.
  p.minimum_len = 0;
  p.maximum_len = 0;
  p.static_explicit_captures_len = 0;
  p.literal = true;
  p.alternation_literal = true;
  for (const Hir& sub : subs) {
    const PropertiesI& x = sub.properties().record();
    p.look_set = p.look_set.union_(x.look_set);
    p.utf8 = p.utf8 && x.utf8;
    p.literal = p.literal && x.literal;
    p.alternation_literal = p.alternation_literal && x.alternation_literal;
    p.explicit_captures_len = saturating_add(p.explicit_captures_len, x.explicit_captures_len);
    // A single child with a variable number of groups makes the whole sum variable, and it stays
    // absent for all later children.
    if (p.static_explicit_captures_len && x.static_explicit_captures_len) {
      p.static_explicit_captures_len = saturating_add(*p.static_explicit_captures_len, *x.static_explicit_captures_len);
    } else {
      p.static_explicit_captures_len = std::nullopt;
    }
    if (p.minimum_len && x.minimum_len) {
      p.minimum_len = saturating_add(*p.minimum_len, *x.minimum_len);
    } else {
      p.minimum_len = std::nullopt;
    }
    p.maximum_len = checked_add(p.maximum_len, x.maximum_len);
  }
  // A look kind holds at the start of every match when it is required by a
  // child that no earlier child can consume input before.
  for (const Hir& sub : subs) {
    const PropertiesI& x = sub.properties().record();
    p.look_set_prefix = p.look_set_prefix.union_(x.look_set_prefix);
    p.look_set_prefix_any = p.look_set_prefix_any.union_(x.look_set_prefix_any);
    // The sets of the first child that can consume input are still included, since that child
    // begins where the match does. In \ba$ the scan takes \b and the literal and stops before $.
    if (!x.maximum_len || *x.maximum_len > 0) break;
  }
  // The same scan from the other end, for assertions that hold where the match ends.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    const PropertiesI& x = it->properties().record();
    p.look_set_suffix = p.look_set_suffix.union_(x.look_set_suffix);
    p.look_set_suffix_any = p.look_set_suffix_any.union_(x.look_set_suffix_any);
    if (!x.maximum_len || *x.maximum_len > 0) break;
  }
  return Properties(p);
}

namespace {

// Combines alternatives of which exactly one matches: something is guaranteed only if each member
// guarantees it (intersection), and possible if one member allows it (union). Both forms of union_
// share it through record_of.
template <typename Members, typename Get>
Properties union_of(const Members& members, Get record_of) {
  PropertiesI p;
  p.alternation_literal = true;
  // Returns before members[0] is read; with no members the remaining fields keep their defaults.
  if (members.empty()) return Properties(p);
  const PropertiesI& first = record_of(members[0]);
  p.minimum_len = first.minimum_len;
  p.maximum_len = first.maximum_len;
  // Seeded from the first member because an intersection that started with an empty set would stay
  // empty.
  p.look_set_prefix = first.look_set_prefix;
  p.look_set_suffix = first.look_set_suffix;
  p.static_explicit_captures_len = first.static_explicit_captures_len;
  bool min_absent = false;
  bool max_absent = false;
  for (const auto& member : members) {
    const PropertiesI& x = record_of(member);
    p.look_set = p.look_set.union_(x.look_set);
    p.look_set_prefix_any = p.look_set_prefix_any.union_(x.look_set_prefix_any);
    p.look_set_suffix_any = p.look_set_suffix_any.union_(x.look_set_suffix_any);
    p.look_set_prefix = p.look_set_prefix.intersect(x.look_set_prefix);
    p.look_set_suffix = p.look_set_suffix.intersect(x.look_set_suffix);
    p.utf8 = p.utf8 && x.utf8;
    p.explicit_captures_len = saturating_add(p.explicit_captures_len, x.explicit_captures_len);
    // Reads the member's literal flag, not its alternation_literal flag, and leaves the result's
    // own literal flag alone: ab|cd is an alternation of literals but not itself a literal.
    p.alternation_literal = p.alternation_literal && x.literal;
    // The flags are set before the lengths are read. If the first member has no length, neither
    // has the seed, and the flag keeps both from being dereferenced in this and all later rounds.
    if (!x.minimum_len) min_absent = true;
    if (!x.maximum_len) max_absent = true;
    if (!min_absent) p.minimum_len = std::min(*p.minimum_len, *x.minimum_len);
    if (!max_absent) p.maximum_len = std::max(*p.maximum_len, *x.maximum_len);
  }
  // (a)|(b) always sets one group and keeps 1; (a)|b sets one or none and loses the value. The
  // total of explicit groups is summed above in either case.
  for (const auto& member : members) {
    if (record_of(member).static_explicit_captures_len != first.static_explicit_captures_len) {
      p.static_explicit_captures_len = std::nullopt;
      break;
    }
  }
  if (min_absent) p.minimum_len = std::nullopt;
  if (max_absent) p.maximum_len = std::nullopt;
  return Properties(p);
}

}  // namespace

Properties Properties::union_(std::span<const Hir> alternatives) {
  return union_of(alternatives, [](const Hir& h) -> const PropertiesI& { return h.properties().record(); });
}

Properties Properties::union_(std::span<const Properties> members) {
  return union_of(members, [](const Properties& p) -> const PropertiesI& { return p.record(); });
}

// Constructors.

Hir Hir::empty() { return Hir(Empty{}, Properties::empty()); }

Hir Hir::never_match() {
  // Every empty class ends up in this one form, a byte class, so two expressions that can never
  // match compare equal whichever kind of class they came from.
  Class cls{ClassBytes::empty()};
  // Computed in its own statement, since the order in which arguments are evaluated is not fixed
  // and the class is moved from in the next line.
  Properties props = Properties::class_(cls);
  return Hir(std::move(cls), std::move(props));
}

Hir Hir::literal(std::vector<std::uint8_t> bytes) {
  // Keeps empty literals out of the tree; concat relies on finding the empty expression as Empty.
  if (bytes.empty()) return empty();
  Properties props = Properties::literal(bytes);
  return Hir(Literal{std::move(bytes)}, std::move(props));
}

Hir Hir::literal(std::string_view bytes) {
  return literal(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

Hir Hir::class_(Class cls) {
  if (cls.is_empty()) return never_match();
  // A class of one character becomes its literal, so [a] and a give the same node and can merge
  // with neighbouring literals.
  if (std::optional<std::vector<std::uint8_t>> bytes = cls.literal()) return literal(std::move(*bytes));
  Properties props = Properties::class_(cls);
  return Hir(std::move(cls), std::move(props));
}

Hir Hir::look(Look look) { return Hir(look, Properties::look(look)); }

Hir Hir::repetition(Repetition rep) {
  // A sub-expression that only matches the empty string gains nothing from
  // a second round.
  if (rep.sub->properties().maximum_len() == 0u) {
    rep.min = std::min<std::uint32_t>(rep.min, 1);
    rep.max = rep.max ? std::min<std::uint32_t>(*rep.max, 1) : 1;
  }
  // Once around is the sub-expression itself; zero times is Empty, and groups inside the
  // sub-expression vanish from the tree with it.
  if (rep.min == 1 && rep.max == 1u) return std::move(*rep.sub);
  if (rep.min == 0 && rep.max == 0u) return empty();
  Properties props = Properties::repetition(rep);
  return Hir(std::move(rep), std::move(props));
}

Hir Hir::capture(Capture cap) {
  Properties props = Properties::capture(cap);
  return Hir(std::move(cap), std::move(props));
}

// Simplifies a sequence: Empty items are dropped, nested sequences are spliced in and runs of
// literals are joined. The items a, b, \b, c become "ab", \b, "c".
Hir Hir::concat(std::vector<Hir> subs) {
  std::vector<Hir> out;
  out.reserve(subs.size());
  // The literal bytes gathered since the last other item; flush turns them into one node.
  std::optional<std::vector<std::uint8_t>> pending;
  auto flush = [&] {
    if (pending) out.push_back(literal(std::move(*pending)));
    pending.reset();
  };
  auto take = [&](Hir&& hir) {
    if (const Literal* lit = hir.get<Literal>()) {
      if (!pending) pending.emplace();
      pending->insert(pending->end(), lit->bytes.begin(), lit->bytes.end());
    } else {
      // The gathered literal stands before this item, so it must go out first to keep the order.
      flush();
      out.push_back(std::move(hir));
    }
  };
  for (Hir& sub : subs) {
    if (sub.is<Empty>()) continue;
    if (sub.is<Concat>()) {
      auto [kind, props] = std::move(sub).into_kind_and_properties();
      // One level is enough, as sequences built here hold no sequences themselves. The inner items
      // go through take so that literals also join across the seam.
      for (Hir& inner : std::get<Concat>(kind).subs) take(std::move(inner));
      continue;
    }
    take(std::move(sub));
  }
  // Without this a literal at the end of the sequence would be lost.
  flush();
  if (out.empty()) return empty();
  // A sequence of one item is the item itself, so a Concat made here has at least two children.
  if (out.size() == 1) return std::move(out[0]);
  Properties props = Properties::concat(out);
  return Hir(Concat{std::move(out)}, std::move(props));
}

namespace {

// The alternatives of `subs` with nested alternations spliced in.
std::vector<Hir> flatten_alternatives(std::vector<Hir> subs) {
  std::vector<Hir> out;
  out.reserve(subs.size());
  for (Hir& sub : subs) {
    // Splicing keeps the order of the alternatives, which decides the match under leftmost-first
    // matching. One level suffices because alternation splices on each round and so does not store
    // an Alternation directly inside another.
    if (sub.is<Alternation>()) {
      HirKind kind = std::move(sub).into_kind();
      for (Hir& inner : std::get<Alternation>(kind).subs) out.push_back(std::move(inner));
    } else {
      out.push_back(std::move(sub));
    }
  }
  return out;
}

// Every alternative is the encoding of one character: their class.
std::optional<ClassUnicode> single_characters(const std::vector<Hir>& alts) {
  for (const Hir& alt : alts) {
    const Literal* lit = alt.get<Literal>();
    if (!lit) return std::nullopt;
    std::optional<utf8::DecodedChar> c = utf8::decode_utf8(lit->bytes);
    // The first character must use up the whole literal: "é" passes with 2 bytes of 2, "ab" fails
    // with 1 of 2.
    if (!c || c->len != lit->bytes.size()) return std::nullopt;
  }
  // Built in one canonicalisation rather than one union per alternative
  // (which is quadratic): the set and its cleared `folded` flag are the same.
  std::vector<ClassUnicodeRange> ranges;
  ranges.reserve(alts.size());
  for (const Hir& alt : alts) {
    char32_t c = utf8::decode_utf8(alt.get<Literal>()->bytes)->value;
    ranges.emplace_back(c, c);
  }
  return ClassUnicode(std::move(ranges));
}

// Every alternative is one byte: their class.
std::optional<ClassBytes> single_bytes(const std::vector<Hir>& alts) {
  for (const Hir& alt : alts) {
    const Literal* lit = alt.get<Literal>();
    if (!lit || lit->bytes.size() != 1) return std::nullopt;
  }
  std::vector<ClassBytesRange> ranges;
  ranges.reserve(alts.size());
  for (const Hir& alt : alts) {
    std::uint8_t b = alt.get<Literal>()->bytes[0];
    ranges.emplace_back(b, b);
  }
  return ClassBytes(std::move(ranges));
}

// Literals do not count as classes, so [a-z]|_ stays an alternation. This must hold before
// class_union runs, which dereferences each alternative as a class.
bool all_classes(const std::vector<Hir>& alts) {
  return std::all_of(alts.begin(), alts.end(), [](const Hir& h) { return h.is<Class>(); });
}

// The union of classes as a class of kind `Target` (ClassUnicode or
// ClassBytes); nothing when a class of the other kind is not ASCII.
template <typename Target>
std::optional<Target> class_union(const std::vector<Hir>& alts) {
  Target acc;
  for (const Hir& alt : alts) {
    const Class& cls = *alt.get<Class>();
    if (const Target* same = std::get_if<Target>(&cls.value())) {
      acc.union_(*same);
      continue;
    }
    std::optional<Target> converted;
    // The branch is chosen at compile time, as each target type needs the conversion from the
    // other kind.
    if constexpr (std::is_same_v<Target, ClassUnicode>) {
      converted = cls.bytes()->to_unicode_class();
    } else {
      converted = cls.unicode()->to_byte_class();
    }
    // One class that cannot be converted ends the attempt; the caller then tries the other target
    // or keeps the alternation.
    if (!converted) return std::nullopt;
    acc.union_(*converted);
  }
  return acc;
}

// A child that matches in exactly one way wherever it matches at all.
bool is_factorable(const Hir& hir) { return hir.is<Literal>() || hir.is<Class>() || hir.is<Look>(); }

// The number of leading children that every alternative (each a
// concatenation) shares. Only a run of literals, classes and assertions is
// factored: under leftmost-first matching a shared repetition does not
// commute with the choice that follows it (a*a|a*b on "aab" must match
// "aa", which a*(?:a|b) would not).
std::size_t common_leading_len(const std::vector<Hir>& alts) {
  // Reads alts[0] unchecked: the list must not be empty, and alternation calls this with two or
  // more.
  const Concat* first = alts[0].get<Concat>();
  if (!first || first->subs.empty()) return 0;
  for (std::size_t i = 1; i < alts.size(); ++i) {
    if (!alts[i].is<Concat>()) return 0;
  }
  // Starts from the longest run in the first alternative that may be factored, then each further
  // one can only shorten it. Children are compared whole: \bfoo[0-9] and \bfoo[a-z] share \b and
  // "foo", so 2, but "foo" and "fox" share nothing.
  std::size_t len = 0;
  while (len < first->subs.size() && is_factorable(first->subs[len])) ++len;
  for (std::size_t i = 1; i < alts.size() && len > 0; ++i) {
    const std::vector<Hir>& other = alts[i].get<Concat>()->subs;
    std::size_t same = 0;
    while (same < len && same < other.size() && first->subs[same] == other[same]) ++same;
    len = same;
  }
  return len;
}

}  // namespace

Hir Hir::alternation(std::vector<Hir> subs) {
  // Factoring makes an alternation of the remainders, which may factor
  // again: the shared prefixes are collected here and wrapped around the
  // innermost result at the end, so no call recurses.
  std::vector<std::vector<Hir>> prefixes;
  std::optional<Hir> result;
  // Each round either sets the result or takes at least one child off every alternative, so it
  // ends. \ba|\bb first yields the prefix \b and the remainders a and b; the second round makes
  // them the class [ab], and the end wraps it to \b[ab].
  while (!result) {
    std::vector<Hir> alts = flatten_alternatives(std::move(subs));
    if (alts.empty()) {
      result = never_match();
    } else if (alts.size() == 1) {
      result = std::move(alts[0]);
    } else if (std::optional<ClassUnicode> chars = single_characters(alts)) {
      result = class_(std::move(*chars));
    } else if (std::optional<ClassBytes> bytes = single_bytes(alts)) {
      result = class_(std::move(*bytes));
    } else if (std::optional<ClassUnicode> u = all_classes(alts) ? class_union<ClassUnicode>(alts) : std::nullopt) {
      result = class_(std::move(*u));
    } else if (std::optional<ClassBytes> b = all_classes(alts) ? class_union<ClassBytes>(alts) : std::nullopt) {
      result = class_(std::move(*b));
    } else if (std::size_t common = common_leading_len(alts); common > 0) {
      std::vector<Hir> prefix;
      std::vector<Hir> remainders;
      for (std::size_t i = 0; i < alts.size(); ++i) {
        HirKind kind = std::move(alts[i]).into_kind();
        std::vector<Hir>& items = std::get<Concat>(kind).subs;
        // The prefix is taken from the first alternative only; the equal children of the others
        // are released with their kind.
        if (i == 0) {
          for (std::size_t j = 0; j < common; ++j) prefix.push_back(std::move(items[j]));
        }
        std::vector<Hir> rest;
        for (std::size_t j = common; j < items.size(); ++j) rest.push_back(std::move(items[j]));
        // An alternative that consists of the prefix alone leaves Empty, which must stay in the
        // list as a valid choice.
        remainders.push_back(concat(std::move(rest)));
      }
      prefixes.push_back(std::move(prefix));
      // Refills subs, which was moved from at the top of the loop.
      subs = std::move(remainders);
    } else {
      // Computed while the alternatives are still in place; the next line moves them away.
      Properties props = Properties::union_(alts);
      result = Hir(Alternation{std::move(alts)}, std::move(props));
    }
  }
  Hir out = std::move(*result);
  // The prefix found last belongs innermost, so the list is unwound from its back. Going through
  // concat joins a literal at the end of a prefix with one at the start of the rest.
  while (!prefixes.empty()) {
    std::vector<Hir> items = std::move(prefixes.back());
    prefixes.pop_back();
    items.push_back(std::move(out));
    out = concat(std::move(items));
  }
  return out;
}

HirKind Hir::into_kind() && {
  HirKind kind = std::move(kind_);
  // A plain move would leave an emptied vector or a null pointer behind; with Empty the node has a
  // defined kind. Its properties still describe the old content.
  kind_ = Empty{};
  return kind;
}

std::pair<HirKind, Properties> Hir::into_kind_and_properties() && {
  HirKind kind = std::move(kind_);
  kind_ = Empty{};
  return {std::move(kind), std::move(props_)};
}

// Copy, equality and release.

std::span<const Hir> children_of(const Hir& hir) { return children(hir.kind()); }

Hir::Hir(const Hir& other) : Hir(clone_tree(other, 0)) {}

Hir& Hir::operator=(const Hir& other) {
  // The copy is finished before the old tree is replaced, and the temporary selects the move
  // assignment.
  if (this != &other) *this = clone_tree(other, 0);
  return *this;
}

Hir Hir::with_capture_offset(const Hir& root, std::uint32_t offset) { return clone_tree(root, offset); }

Hir Hir::clone_tree(const Hir& root, std::uint32_t capture_offset) {
  // A node without children can be copied plainly. For others the copy constructors of the kinds
  // would call back into this function once per level, so the tree is rebuilt from finished child
  // copies instead.
  if (children(root.kind_).empty()) return Hir(root.kind_, root.props_);
  return rebuild_post_order(root, [capture_offset](const Hir& node, std::span<Hir> copies) {
    HirKind kind = Empty{};
    if (const auto* rep = node.get<Repetition>()) {
      kind = Repetition(rep->min, rep->max, rep->greedy, std::move(copies[0]));
    } else if (const auto* cap = node.get<Capture>()) {
      // Only the index changes. The properties count groups and do not hold their indices, so they
      // are copied unchanged below.
      kind = Capture(cap->index + capture_offset, cap->name, std::move(copies[0]));
    } else if (node.is<Concat>()) {
      kind = Concat{std::vector<Hir>(std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()))};
    } else if (node.is<Alternation>()) {
      kind = Alternation{
          std::vector<Hir>(std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()))};
    } else {
      kind = node.kind_;
    }
    return Hir(std::move(kind), node.props_);
  });
}

bool Hir::operator==(const Hir& other) const {
  // Pairs still to be compared. The first difference ends the walk, and the order in which pairs
  // are taken does not affect the result.
  std::vector<std::pair<const Hir*, const Hir*>> stack{{this, &other}};
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    // The properties sum up the whole subtree, so many unequal trees are told apart before their
    // children are visited.
    if (a->kind_.index() != b->kind_.index() || !(a->props_ == b->props_)) return false;
    const HirKind& x = a->kind_;
    const HirKind& y = b->kind_;
    bool same = true;
    if (const auto* rx = std::get_if<Repetition>(&x)) {
      // Own fields only; the comparison operator of the kind would also compare the sub-expression
      // and so recurse.
      const auto& ry = std::get<Repetition>(y);
      same = rx->min == ry.min && rx->max == ry.max && rx->greedy == ry.greedy;
    } else if (const auto* cx = std::get_if<Capture>(&x)) {
      const auto& cy = std::get<Capture>(y);
      same = cx->index == cy.index && cx->name == cy.name;
    } else if (std::holds_alternative<Concat>(x) || std::holds_alternative<Alternation>(x)) {
      same = true;
    } else {
      same = x == y;
    }
    if (!same) return false;
    std::span<const Hir> kx = children(x);
    std::span<const Hir> ky = children(y);
    // Checked before pairing, since the loop below indexes both lists with the length of the
    // first.
    if (kx.size() != ky.size()) return false;
    for (std::size_t i = 0; i < kx.size(); ++i) stack.push_back({&kx[i], &ky[i]});
  }
  return true;
}

namespace {

bool has_children(const HirKind& kind) { return !children(kind).empty(); }

}  // namespace

Hir::~Hir() {
  // A node whose children own nothing deep is released directly; otherwise
  // the subtree is taken apart level by level on a heap stack, so that no
  // destructor call ever runs more than one level below another.
  std::span<const Hir> kids = children(kind_);
  // Also what stops the recursion: in the loop below each node is released with children that have
  // no children left, and their destructors return here.
  if (std::none_of(kids.begin(), kids.end(), [](const Hir& h) { return has_children(h.kind_); })) return;
  std::vector<HirKind> stack;
  stack.push_back(std::move(kind_));
  kind_ = Empty{};
  while (!stack.empty()) {
    HirKind node = std::move(stack.back());
    stack.pop_back();
    for (Hir& child : children(node)) {
      if (has_children(child.kind_)) {
        // Moving hands over the pointer or the vector's buffer, so the grandchildren stay where
        // they are. The child keeps Empty and goes with its parent at the end of this round.
        stack.push_back(std::move(child.kind_));
        child.kind_ = Empty{};
      }
    }
  }
}

// Debug texts.

namespace {

void append_quoted(std::string& out, std::span<const std::uint8_t> bytes) {
  out += '"';
  char buf[8];
  for (std::uint8_t b : bytes) {
    switch (b) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        // Only printable ASCII is written as it is. Other bytes are escaped one by one, so a
        // two-byte character shows as two escapes; each takes 4 characters and the terminator,
        // which fits the buffer.
        if (b >= 0x20 && b < 0x7F) {
          out += static_cast<char>(b);
        } else {
          std::snprintf(buf, sizeof buf, "\\x%02X", b);
          out += buf;
        }
    }
  }
  out += '"';
}

std::string optional_text(const std::optional<std::uint64_t>& v) {
  return v ? "Some(" + std::to_string(*v) + ")" : "None";
}

// Works for both kinds of class; the endpoint function supplies the text of a character or of a
// byte. An empty set gives "{}".
template <typename Set, typename Endpoint>
std::string class_set_text(const Set& set, Endpoint endpoint) {
  std::string out = "{";
  for (std::size_t i = 0; i < set.ranges().size(); ++i) {
    if (i > 0) out += ", ";
    out += endpoint(set.ranges()[i].start) + "..=" + endpoint(set.ranges()[i].end);
  }
  return out + "}";
}

// The record texts of a repetition and a capture up to their sub-expression.
std::string repetition_head(const Repetition& rep) {
  // The upper count is widened to 64 bits to share optional_text, and a missing one prints as
  // "None". The text stops before the sub-expression so that the tree printer can queue it instead
  // of recursing.
  return "Repetition { min: " + std::to_string(rep.min) +
         ", max: " + optional_text(rep.max ? std::optional<std::uint64_t>(*rep.max) : std::nullopt) +
         ", greedy: " + (rep.greedy ? "true" : "false") + ", sub: ";
}

std::string capture_head(const Capture& cap) {
  std::string out = "Capture { index: " + std::to_string(cap.index) + ", name: ";
  if (cap.name) {
    out += "Some(";
    append_quoted(out, std::span(reinterpret_cast<const std::uint8_t*>(cap.name->data()), cap.name->size()));
    out += ")";
  } else {
    out += "None";
  }
  return out + ", sub: ";
}

}  // namespace

std::string quoted_bytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  append_quoted(out, bytes);
  return out;
}

std::string debug(const Class& cls) {
  if (const ClassUnicode* u = cls.unicode()) return class_set_text(u->set, debug_scalar);
  return class_set_text(cls.bytes()->set, debug_byte);
}

std::string debug(const ClassUnicode& cls) { return "ClassUnicode { set: " + debug(cls.set) + " }"; }
std::string debug(const ClassBytes& cls) { return "ClassBytes { set: " + debug(cls.set) + " }"; }

std::string debug(Look look) { return look_name(look); }

std::string debug(LookSet set) {
  // An empty set gets a mark of its own, so the field does not look blank in the record text.
  if (set.is_empty()) return "\xE2\x88\x85";
  std::string out;
  for (Look look : set) out += look_symbol(look);
  return out;
}

std::string debug(const PropertiesI& p) {
  auto flag = [](bool b) { return b ? "true" : "false"; };
  std::string out = "PropertiesI { minimum_len: " + optional_text(p.minimum_len);
  out += ", maximum_len: " + optional_text(p.maximum_len);
  out += ", look_set: " + debug(p.look_set);
  out += ", look_set_prefix: " + debug(p.look_set_prefix);
  out += ", look_set_suffix: " + debug(p.look_set_suffix);
  out += ", look_set_prefix_any: " + debug(p.look_set_prefix_any);
  out += ", look_set_suffix_any: " + debug(p.look_set_suffix_any);
  out += std::string(", utf8: ") + flag(p.utf8);
  out += ", explicit_captures_len: " + std::to_string(p.explicit_captures_len);
  out += ", static_explicit_captures_len: " + optional_text(p.static_explicit_captures_len);
  out += std::string(", literal: ") + flag(p.literal);
  out += std::string(", alternation_literal: ") + flag(p.alternation_literal);
  return out + " }";
}

std::string debug(const Hir& root) {
  // Each task either prints a node or appends fixed text; a node's closing
  // text is pushed below its children so that it comes out after them.
  struct Task {
    const Hir* node;
    const char* text;
  };
  std::string out;
  std::vector<Task> stack{{&root, nullptr}};
  auto push_children = [&](std::span<const Hir> kids, const char* close) {
    // The stack gives back the last entry first, so the closing text goes in first and the
    // children follow from last to first. For two children the output is child 0, ", ", child 1,
    // closing text.
    stack.push_back({nullptr, close});
    for (std::size_t i = kids.size(); i-- > 0;) {
      stack.push_back({&kids[i], nullptr});
      if (i > 0) stack.push_back({nullptr, ", "});
    }
  };
  while (!stack.empty()) {
    Task task = stack.back();
    stack.pop_back();
    if (!task.node) {
      out += task.text;
      continue;
    }
    const HirKind& kind = task.node->kind();
    if (std::holds_alternative<Empty>(kind)) {
      out += "Empty";
    } else if (const auto* lit = std::get_if<Literal>(&kind)) {
      out += "Literal(";
      append_quoted(out, lit->bytes);
      out += ")";
    } else if (const auto* cls = std::get_if<Class>(&kind)) {
      out += "Class(" + debug(*cls) + ")";
    } else if (const auto* look = std::get_if<Look>(&kind)) {
      out += std::string("Look(") + look_name(*look) + ")";
    } else if (const auto* rep = std::get_if<Repetition>(&kind)) {
      out += "Repetition(" + repetition_head(*rep);
      // Closes both the record and the outer bracket opened in the line above. A null
      // sub-expression prints as nothing between them.
      push_children(children(kind), " })");
    } else if (const auto* cap = std::get_if<Capture>(&kind)) {
      out += "Capture(" + capture_head(*cap);
      push_children(children(kind), " })");
    } else if (std::holds_alternative<Concat>(kind)) {
      out += "Concat([";
      push_children(children(kind), "])");
    } else {
      out += "Alternation([";
      push_children(children(kind), "])");
    }
  }
  return out;
}

// For a repetition outside a tree, so without the "Repetition(" wrapper. It dereferences the
// sub-expression, which must be present, and the tree below is again printed without recursion.
std::string debug(const Repetition& rep) { return repetition_head(rep) + debug(*rep.sub) + " }"; }

std::string debug(const Capture& cap) { return capture_head(cap) + debug(*cap.sub) + " }"; }

std::ostream& operator<<(std::ostream& out, const Hir& hir) { return out << debug(hir); }
std::ostream& operator<<(std::ostream& out, const Class& cls) { return out << debug(cls); }
std::ostream& operator<<(std::ostream& out, LookSet set) { return out << debug(set); }
std::ostream& operator<<(std::ostream& out, const PropertiesI& props) { return out << debug(props); }

}  // namespace zk::regex::syntax::hir
