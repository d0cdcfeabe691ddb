// Fuzzes the packed searcher against the brute-force reference. Input: one
// control byte (match kind, forced method, preferences), then literals
// separated by 0xFF bytes up to a second 0xFF 0xFF, then the haystack; every
// span of a few lengths and offsets is searched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "literal/packed/brute_force.h"
#include "literal/packed/searcher.h"

using namespace zk::literal::packed;

// Decodes one input into a configuration, a literal set and a haystack, builds a searcher from the
// first two and checks its answers against a brute-force table. Inputs without the double
// separator, and sets the builder declines, end early with nothing compared. Each remaining span
// is searched in place and as a detached copy, and both answers must equal the reference or the
// process traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t control = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = rest.find("\xff\xff");
  if (split == std::string_view::npos) return 0;
  std::vector<std::string> patterns;
  std::string_view list = rest.substr(0, split);
  // The cap lies above the builder's 128, so oversized sets still reach the point where it turns
  // inert.
  while (!list.empty() && patterns.size() < 130) {
    const std::size_t sep = list.find('\xff');
    patterns.emplace_back(list.substr(0, sep));
    // npos + 1 wraps to 0, so without this exit the last literal would be added again and again.
    if (sep == std::string_view::npos) break;
    list.remove_prefix(sep + 1);
  }
  const std::string haystack(rest.substr(split + 2));

  Config config;
  config.match_kind = (control & 1) ? MatchKind::LeftmostLongest : MatchKind::LeftmostFirst;
  if (control & 2) config.forced_kind = ForceAlgorithm::RabinKarp;
  // Mask 4 says whether a preference is given, mask 8 its value: control 4 sets false, control 8
  // alone leaves it unset.
  if (control & 4) config.teddy_fat = (control & 8) != 0;
  if (control & 16) config.teddy_256bit = (control & 32) != 0;
  config.heuristic_limits = (control & 64) == 0;
  Builder builder(config);
  for (const std::string& p : patterns) builder.add(p);
  const auto searcher = builder.build();
  if (!searcher) return 0;

  const BruteForce reference(patterns, config.match_kind, haystack);
  const std::size_t n = haystack.size();
  const std::size_t starts[] = {0, 1, 3, n / 2};
  for (std::size_t start : starts) {
    for (std::size_t end : {n, n - n / 3, start + 17, start + 40}) {
      // For an empty haystack only the span 0..0 survives this test.
      if (start > end || end > n) continue;
      const std::vector<std::uint8_t> copy(haystack.begin() + start, haystack.begin() + end);
      const auto in_place = searcher->find_in(haystack, start, end);
      auto alone = searcher->find_in(std::span(copy), 0, copy.size());
      if (alone) {
        alone->start += start;
        alone->end += start;
      }
      const auto expected = reference.find(start, end);
      if (in_place != expected || alone != expected) __builtin_trap();
    }
  }
  return 0;
}
