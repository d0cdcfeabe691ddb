// Fuzz target: the prefilter choice and every kind that serves a needle list,
// `find` and `prefix`, against the brute-force leftmost-first search.
// Input: one byte giving the needle count (1 to 16, or 129 to 144 when its
// high bit is set, past the packed searcher's limit), then per needle a
// length byte (0 to 7) and its bytes, then two bytes choosing the span, then
// the haystack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "regex/meta/prefilter/prefilter.h"
#include "regex/meta/prefilter/prefilter_reference.h"

namespace {

using zk::regex::meta::prefilter::Haystack;
using zk::regex::meta::prefilter::Prefilter;
using zk::regex::meta::prefilter::PrefilterChoice;
using zk::regex::meta::prefilter::SearchSpan;
namespace reference = zk::regex::meta::prefilter::reference;

std::string text(const std::optional<SearchSpan>& span) { return span ? span->debug() : "none"; }

void check(const char* what, std::string_view kind, SearchSpan span,
           const std::optional<SearchSpan>& want, const std::optional<SearchSpan>& got) {
  if (want == got) return;
  std::fprintf(stderr, "%s of %.*s over %s: expected %s, got %s\n", what,
               static_cast<int>(kind.size()), kind.data(), span.debug().c_str(), text(want).c_str(),
               text(got).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  if (size == 0) return 0;
  const std::uint8_t count_byte = data[at++];
  const std::size_t count = 1 + (count_byte & 0x0F) + ((count_byte & 0x80) != 0 ? 128 : 0);
  std::vector<std::string_view> needles;
  for (std::size_t i = 0; i < count; ++i) {
    // Past the end of the input, the list repeats its needles.
    if (at >= size) {
      needles.push_back(needles.empty() ? std::string_view("a") : needles[i % needles.size()]);
      continue;
    }
    std::size_t len = data[at++] & 0x07;
    if (len > size - at) len = size - at;
    needles.emplace_back(reinterpret_cast<const char*>(data + at), len);
    at += len;
  }
  std::uint8_t span_bytes[2] = {0, 0xFF};
  for (std::uint8_t& b : span_bytes) {
    if (at < size) b = data[at++];
  }
  // An empty haystack gets no data pointer, as an empty buffer of the
  // program may have none.
  const Haystack haystack = at < size ? Haystack(data + at, size - at) : Haystack();
  std::size_t start = span_bytes[0] % (haystack.size() + 2);
  std::size_t end = start + span_bytes[1] % (haystack.size() + 2);
  if (end > haystack.size()) end = haystack.size();
  if (start > end + 1) start = end + 1;
  const SearchSpan span{start, end};

  bool has_empty = false;
  for (std::string_view needle : needles) has_empty = has_empty || needle.empty();
  const std::optional<Prefilter> chosen =
      Prefilter::new_from_byte_strings(zk::regex::util::MatchKind::LeftmostFirst, needles);
  if (has_empty) {
    if (chosen) {
      std::fprintf(stderr, "a list with an empty needle gave %s\n", chosen->debug().c_str());
      std::abort();
    }
    return 0;
  }
  const auto want_find = reference::find(needles, haystack, span);
  std::vector<PrefilterChoice> kinds = reference::every_kind(needles);
  if (chosen) kinds.push_back(chosen->choice());
  for (const PrefilterChoice& kind : kinds) {
    const Prefilter pre = Prefilter::from_choice(kind, 0);
    check("find", kind.name(), span, want_find, pre.find(haystack, span));
    check("prefix", kind.name(), span, reference::prefix_of_kind(kind, needles, haystack, span),
          pre.prefix(haystack, span));
  }
  return 0;
}
