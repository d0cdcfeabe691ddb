// The PikeVM and the bounded backtracker, and for anchored searches the
// one-pass DFA where a pattern builds one, held against two outside engines
// on the syntax they share: leftmost-first match spans and every submatch.
//
// Random patterns are written once in the common subset (literals, `.`,
// small classes, `^`, `$`, ASCII `\b` with Unicode off, groups, alternation,
// greedy and lazy quantifiers) and searched over random haystacks, anchored
// and not. With Unicode on, the haystacks are valid UTF-8 and the outside
// engines run in their UTF-8 modes; with Unicode off, the haystacks are any
// bytes, our pattern carries the (?-u) flag and the first outside engine
// runs in Latin-1 mode, the second without UTF. `$` means the end of the
// haystack only. Quantified sub-expressions never match the empty string,
// where the outside engines' conventions for empty iterations differ from
// each other. These engines are used by this test only.
#include <gtest/gtest.h>
#include <re2/re2.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "regex/nfa/backtrack.h"
#include "regex/nfa/onepass.h"
#include "regex/nfa/pikevm.h"
#include "regex/nfa/testing/common_syntax.h"
#include "regex/nfa/testing/engines.h"

namespace zk::regex::nfa {
namespace {

using testing::hex;
using util::SearchInput;
using util::Slot;

// Group spans as text: "0..3 1..2 -".
using Groups = std::string;

Groups groups_of(std::span<const Slot> slots, std::size_t groups) {
  std::string out;
  for (std::size_t g = 0; g < groups; ++g) {
    if (!out.empty()) out += ' ';
    const Slot a = slots[2 * g];
    const Slot b = slots[2 * g + 1];
    out += a == 0 || b == 0 ? "-" : std::to_string(a - 1) + ".." + std::to_string(b - 1);
  }
  return out;
}

std::optional<Groups> re2_find(const RE2& re, const std::string& haystack, bool anchored) {
  const int groups = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> subs(static_cast<std::size_t>(groups));
  if (!re.Match(haystack, 0, haystack.size(), anchored ? RE2::ANCHOR_START : RE2::UNANCHORED, subs.data(),
                groups)) {
    return std::nullopt;
  }
  std::string out;
  for (const re2::StringPiece& s : subs) {
    if (!out.empty()) out += ' ';
    if (s.data() == nullptr) {
      out += "-";
      continue;
    }
    const std::size_t start = static_cast<std::size_t>(s.data() - haystack.data());
    out += std::to_string(start) + ".." + std::to_string(start + s.size());
  }
  return out;
}

struct Pcre {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  ~Pcre() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
};

std::optional<Groups> pcre_find(const Pcre& re, const std::string& haystack, bool anchored, std::size_t groups) {
  const int rc = pcre2_match(re.code, reinterpret_cast<PCRE2_SPTR>(haystack.data()), haystack.size(), 0,
                             anchored ? PCRE2_ANCHORED : 0, re.data, nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  EXPECT_GT(rc, 0) << "the second engine failed with " << rc;
  if (rc <= 0) return std::nullopt;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(re.data);
  std::string out;
  for (std::size_t g = 0; g < groups; ++g) {
    if (!out.empty()) out += ' ';
    if (g >= static_cast<std::size_t>(rc) || ov[2 * g] == PCRE2_UNSET) {
      out += "-";
      continue;
    }
    out += std::to_string(ov[2 * g]) + ".." + std::to_string(ov[2 * g + 1]);
  }
  return out;
}

void run_oracles(bool unicode, std::uint32_t seed, int cases) {
  testing::CommonSyntaxGenerator gen{std::mt19937(seed), unicode};
  int compared = 0;
  int matched = 0;
  int onepass_compared = 0;
  int onepass_matched = 0;
  for (int i = 0; i < cases; ++i) {
    bool empty = false;
    const std::string common = gen.expr(3, empty);
    const std::string ours = unicode ? common : "(?-u)" + common;
    std::optional<syntax::hir::Hir> hir = testing::parse_hir(ours);
    ASSERT_TRUE(hir) << ours;
    std::optional<thompson::NFA> nfa = testing::nfa_of(std::span(&*hir, 1), unicode);
    ASSERT_TRUE(nfa) << ours;
    const PikeVM vm(pikevm::Config(), *nfa);
    backtrack::Config bconfig;
    bconfig.set_visited_capacity(1 << 20);
    const BoundedBacktracker bt(bconfig, *nfa);
    pikevm::Cache cache = vm.create_cache();
    backtrack::Cache bcache = bt.create_cache();
    auto onepass = onepass::Builder::build(onepass::Config(), *nfa);
    std::optional<onepass::Cache> ocache;
    if (onepass.ok()) ocache.emplace(onepass.value().create_cache());

    RE2::Options options;
    options.set_log_errors(false);
    if (!unicode) options.set_encoding(RE2::Options::EncodingLatin1);
    const RE2 re2(common, options);
    ASSERT_TRUE(re2.ok()) << common << ": " << re2.error();
    Pcre pcre;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(common.data()), common.size(),
                              PCRE2_DOLLAR_ENDONLY | (unicode ? PCRE2_UTF : 0), &error, &offset, nullptr);
    ASSERT_NE(pcre.code, nullptr) << common << ": error " << error;
    pcre.data = pcre2_match_data_create_from_pattern(pcre.code, nullptr);

    const std::size_t groups = nfa->group_info().slot_len() / 2;
    ASSERT_EQ(groups, static_cast<std::size_t>(re2.NumberOfCapturingGroups() + 1)) << common;
    for (int h = 0; h < 6; ++h) {
      const std::string haystack = gen.haystack();
      for (bool anchored : {false, true}) {
        SearchInput input(haystack);
        if (anchored) input.set_anchored(util::AnchoredMode::yes());
        std::vector<Slot> slots(2 * groups, 0);
        std::optional<util::MatchEnd> m = vm.find_slots(cache, input, slots);
        const std::optional<Groups> got = m ? std::optional<Groups>(groups_of(slots, groups)) : std::nullopt;
        auto result = bt.find_slots(bcache, input, slots);
        ASSERT_TRUE(result.ok());
        const std::optional<Groups> got_bt =
            result.value() ? std::optional<Groups>(groups_of(slots, groups)) : std::nullopt;
        const std::optional<Groups> want_re2 = re2_find(re2, haystack, anchored);
        const std::optional<Groups> want_pcre = pcre_find(pcre, haystack, anchored, groups);
        const std::string where = "pattern " + ours + " haystack " + hex(haystack) + (anchored ? " anchored" : "");
        ASSERT_EQ(got.value_or("none"), want_re2.value_or("none")) << "PikeVM against the first engine: " << where;
        ASSERT_EQ(got_bt.value_or("none"), want_re2.value_or("none")) << "backtracker against the first engine: "
                                                                        << where;
        ASSERT_EQ(got.value_or("none"), want_pcre.value_or("none")) << "PikeVM against the second engine: " << where;
        if (anchored && ocache) {
          auto found = onepass.value().find_slots(*ocache, input, slots);
          ASSERT_TRUE(found.ok());
          const std::optional<Groups> got_onepass =
              found.value() ? std::optional<Groups>(groups_of(slots, groups)) : std::nullopt;
          ASSERT_EQ(got_onepass.value_or("none"), want_re2.value_or("none"))
              << "one-pass DFA against the first engine: " << where;
          ++onepass_compared;
          if (got_onepass) ++onepass_matched;
        }
        ++compared;
        if (got) ++matched;
      }
    }
  }
  // Enough of the searches match for the submatches to be compared.
  EXPECT_GT(matched, compared / 4) << matched << " of " << compared << " searches matched";
  EXPECT_GT(onepass_matched, 200) << onepass_matched << " of " << onepass_compared
                                  << " one-pass searches matched";
}

TEST(EnginesOracle, UnicodeMode) { run_oracles(true, 1, 1500); }
TEST(EnginesOracle, BytesMode) { run_oracles(false, 2, 1500); }

}  // namespace
}  // namespace zk::regex::nfa
