// The choice of a prefilter kind for a set of needles, the searches that do
// not fit in the header, and the debug forms.
//
// The choice goes from the cheapest search to the most general and stops at
// the first kind that serves: one byte, two or three bytes, one substring,
// the packed vector searcher, a byte table, an Aho-Corasick automaton. It
// never reports an error: a needle list that no kind can serve gives none,
// and the caller searches without a prefilter.
#include "regex/meta/prefilter/prefilter.h"

#include <algorithm>
#include <cstring>

namespace zk::regex::meta::prefilter {
namespace {

std::string_view as_chars(Haystack haystack) {
  return std::string_view(reinterpret_cast<const char*>(haystack.data()), haystack.size());
}

std::optional<SearchSpan> from_literal_span(const std::optional<literal::aho_corasick::Span>& found) {
  if (!found) return std::nullopt;
  return SearchSpan{static_cast<std::size_t>(found->start), static_cast<std::size_t>(found->end)};
}

literal::aho_corasick::Span to_literal_span(SearchSpan span) { return {span.start, span.end}; }

std::optional<PrefilterChoice> choose(std::span<const std::string_view> needles) {
  if (needles.empty()) return std::nullopt;
  bool all_single_bytes = true;
  for (std::string_view needle : needles) {
    // An empty needle: every position would be a candidate.
    if (needle.empty()) return std::nullopt;
    all_single_bytes = all_single_bytes && needle.size() == 1;
  }
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(needles[i][0]); };
  if (needles.size() == 1) {
    if (all_single_bytes) return PrefilterChoice(Memchr{byte(0)});
    return PrefilterChoice(Memmem::new_for(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(needles[0].data()), needles[0].size())));
  }
  if (all_single_bytes && needles.size() == 2) return PrefilterChoice(Memchr2{byte(0), byte(1)});
  if (all_single_bytes && needles.size() == 3) {
    return PrefilterChoice(Memchr3{byte(0), byte(1), byte(2)});
  }
  if (std::optional<literal::prefilter::Teddy> teddy =
          literal::prefilter::Teddy::new_from_byte_strings(needles)) {
    return PrefilterChoice(Teddy{std::move(*teddy)});
  }
  if (all_single_bytes) {
    ByteSet set;
    for (std::size_t i = 0; i < needles.size(); ++i) set.flags[byte(i)] = true;
    return PrefilterChoice(set);
  }
  if (std::optional<literal::prefilter::AhoCorasick> ac =
          literal::prefilter::AhoCorasick::new_from_byte_strings(needles)) {
    return PrefilterChoice(AhoCorasick{std::move(*ac)});
  }
  return std::nullopt;
}

void append_byte(std::string& out, std::uint8_t b) { out += std::to_string(b); }

}  // namespace

Memmem Memmem::new_for(std::span<const std::uint8_t> needle) {
  return Memmem{literal::memmem::Finder(needle).into_owned()};
}

std::optional<SearchSpan> Memmem::prefix(Haystack haystack, SearchSpan span) const {
  const std::span<const std::uint8_t> needle = finder.needle();
  if (span.start >= span.end || span.end - span.start < needle.size()) return std::nullopt;
  if (std::memcmp(haystack.data() + span.start, needle.data(), needle.size()) != 0) {
    return std::nullopt;
  }
  return SearchSpan{span.start, span.start + needle.size()};
}

// One table load per byte; kept out of line so every caller runs the same
// loop.
std::optional<SearchSpan> ByteSet::find(Haystack haystack, SearchSpan span) const {
  // An exhausted span may start one past the haystack's end, where no
  // pointer may be formed.
  if (span.start >= span.end) return std::nullopt;
  const std::uint8_t* const base = haystack.data();
  const std::uint8_t* const end = base + span.end;
  for (const std::uint8_t* at = base + span.start; at < end; ++at) {
    if (flags[*at]) {
      const std::size_t offset = static_cast<std::size_t>(at - base);
      return SearchSpan{offset, offset + 1};
    }
  }
  return std::nullopt;
}

std::optional<SearchSpan> Teddy::prefix(Haystack haystack, SearchSpan span) const {
  return from_literal_span(inner.prefix(as_chars(haystack), to_literal_span(span)));
}

std::optional<SearchSpan> AhoCorasick::find(Haystack haystack, SearchSpan span) const {
  return from_literal_span(inner.find(as_chars(haystack), to_literal_span(span)));
}

std::optional<SearchSpan> AhoCorasick::prefix(Haystack haystack, SearchSpan span) const {
  return from_literal_span(inner.prefix(as_chars(haystack), to_literal_span(span)));
}

void Memchr::append_debug(std::string& out) const {
  out += "Memchr(";
  append_byte(out, byte);
  out += ")";
}

void Memchr2::append_debug(std::string& out) const {
  out += "Memchr2(";
  append_byte(out, byte1);
  out += ", ";
  append_byte(out, byte2);
  out += ")";
}

void Memchr3::append_debug(std::string& out) const {
  out += "Memchr3(";
  append_byte(out, byte1);
  out += ", ";
  append_byte(out, byte2);
  out += ", ";
  append_byte(out, byte3);
  out += ")";
}

void Memmem::append_debug(std::string& out) const {
  out += "Memmem { finder: ";
  out += finder.debug();
  out += " }";
}

void ByteSet::append_debug(std::string& out) const {
  out += "ByteSet([";
  bool first = true;
  for (std::size_t b = 0; b < flags.size(); ++b) {
    if (!flags[b]) continue;
    if (!first) out += ", ";
    first = false;
    append_byte(out, static_cast<std::uint8_t>(b));
  }
  out += "])";
}

void Teddy::append_debug(std::string& out) const { out += inner.debug(); }

void AhoCorasick::append_debug(std::string& out) const { out += inner.debug(); }

static_assert(PrefilterBackend<Memchr> && PrefilterBackend<Memchr2> && PrefilterBackend<Memchr3> &&
              PrefilterBackend<Memmem> && PrefilterBackend<Teddy> && PrefilterBackend<ByteSet> &&
              PrefilterBackend<AhoCorasick>);

// Both build leftmost-first searchers whatever the regex's match kind: a
// prefilter reports candidates, and the engine decides which match wins.
std::optional<PrefilterChoice> PrefilterChoice::new_from_literals(
    util::MatchKind, std::span<const syntax::hir::ExtractedLiteral> literals) {
  const std::vector<std::string_view> needles = literal::prefilter::literal_bytes(literals);
  return choose(needles);
}

std::optional<PrefilterChoice> PrefilterChoice::new_from_byte_strings(
    util::MatchKind, std::span<const std::string_view> needles) {
  return choose(needles);
}

std::string_view PrefilterChoice::name() const {
  return visit([](const auto& kind) { return kind.name(); });
}

void PrefilterChoice::append_debug(std::string& out) const {
  visit([&](const auto& kind) { kind.append_debug(out); });
}

std::string PrefilterChoice::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

Prefilter Prefilter::from_choice(PrefilterChoice choice, std::size_t max_needle_len) {
  auto pre = std::make_shared<const PrefilterChoice>(std::move(choice));
  const bool is_fast = pre->visit([](const auto& kind) { return kind.is_fast(); });
  return Prefilter(std::move(pre), is_fast, max_needle_len);
}

std::optional<Prefilter> Prefilter::new_from_byte_strings(util::MatchKind match_kind,
                                                          std::span<const std::string_view> needles) {
  std::optional<PrefilterChoice> choice = PrefilterChoice::new_from_byte_strings(match_kind, needles);
  if (!choice) return std::nullopt;
  std::size_t max_needle_len = 0;
  for (std::string_view needle : needles) max_needle_len = std::max(max_needle_len, needle.size());
  return from_choice(std::move(*choice), max_needle_len);
}

std::size_t Prefilter::memory_usage() const {
  return pre_->visit([](const auto& kind) { return kind.memory_usage(); });
}

void Prefilter::append_debug(std::string& out) const {
  out += "Prefilter { pre: ";
  pre_->append_debug(out);
  out += is_fast_ ? ", is_fast: true" : ", is_fast: false";
  out += ", max_needle_len: " + std::to_string(max_needle_len_) + " }";
}

std::string Prefilter::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::regex::meta::prefilter
