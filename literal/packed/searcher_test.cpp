// The packed searcher and its builder: every span against a reference, the
// refusals and the inert builder, the match-kind priority at one position,
// Rabin-Karp's hash length, power and buckets, memory usage and debug form.
#include "literal/packed/searcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "literal/packed/brute_force.h"
#include "platform/cpu_features.h"

namespace zk::literal::packed {
namespace {

using util::Match;

// Checks the searcher mainly by comparison: random literal sets and haystacks are searched over
// many spans, and each answer must equal that of the brute-force table. Smaller tests pin down the
// builder's refusals, the priority rules, the span edges and the numbers inside the Rabin-Karp
// table. Most of them go through this helper, which feeds the literals in ID order and passes on
// the builder's refusal as none. Tests that need Teddy without forcing a kind skip that part when
// no searcher comes back, while those that force Rabin-Karp run on any processor.
std::optional<Searcher> build(const std::vector<std::string>& patterns, Config config = {}) {
  Builder builder(config);
  for (const std::string& p : patterns) builder.add(p);
  return builder.build();
}

// Forcing Rabin-Karp keeps a test independent of vector support, and leaves the builder's own
// rules as the only reason for a refusal.
Config rabin_karp(MatchKind kind = MatchKind::LeftmostFirst) {
  Config config;
  config.match_kind = kind;
  config.forced_kind = ForceAlgorithm::RabinKarp;
  return config;
}

// Turns a result into text such as "0@2..8", so that a failed comparison prints the pattern and
// span, and none can be compared like any other result.
std::string match_text(const std::optional<Match>& m) {
  if (!m) return "none";
  return std::to_string(m->pattern) + "@" + std::to_string(m->start) + ".." +
         std::to_string(m->end);
}

// The Teddy kinds the packed configuration can force, with the processor
// feature each needs.
struct ForcedTeddy {
  // Must equal the name printed after "imp: " in the debug form, which the span test looks for.
  const char* name;
  std::optional<bool> fat;
  std::optional<bool> wide;
  // A mask tested against the bits from platform::cpu_features(); a kind whose bit is missing is
  // skipped.
  std::uint64_t feature;
};
const ForcedTeddy kForcedTeddy[] = {
    {"SlimSSSE3", false, false, platform::kFeatureSsse3},
    {"SlimAVX2", false, true, platform::kFeatureAvx2},
    {"FatAVX2", true, true, platform::kFeatureAvx2},
};

// Random literals over a small alphabet, so that matches, shared prefixes and
// shared buckets are frequent, with the shortest exactly `shortest` bytes.
std::vector<std::string> random_patterns(std::mt19937& rng, std::size_t count, std::size_t shortest,
                                         std::string_view alphabet) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    // The middle literal gets exactly the shortest length and the others up to three bytes more.
    // With 20 literals that is index 10, with one literal index 0, so the minimum holds whatever
    // the generator returns and the caller can predict the searcher's minimum_len.
    const std::size_t len = i == count / 2 ? shortest : shortest + rng() % 4;
    std::string p;
    for (std::size_t j = 0; j < len; ++j) p.push_back(alphabet[rng() % alphabet.size()]);
    out.push_back(p);
  }
  return out;
}

std::string random_haystack(std::mt19937& rng, std::size_t len, std::string_view alphabet) {
  std::string out;
  // Drawing from the same alphabet as the literals makes matches and near misses common.
  for (std::size_t i = 0; i < len; ++i) out.push_back(alphabet[rng() % alphabet.size()]);
  return out;
}

// Every span of 0 to 100 bytes at every offset of the haystack, searched in
// place and as an exactly sized copy (so that a read outside the span is
// caught by the address sanitizer), against the reference.
void expect_all_spans(const Searcher& searcher, const std::vector<std::string>& patterns,
                      MatchKind kind, const std::string& haystack, const std::string& label) {
  // One table serves all spans, since the reference applies the span limits only when asked.
  const BruteForce reference(patterns, kind, haystack);
  // For a 140-byte haystack this gives 9191 spans, each searched twice. Length 0 is included to
  // check that an empty span yields none.
  for (std::size_t len = 0; len <= 100 && len <= haystack.size(); ++len) {
    for (std::size_t start = 0; start + len <= haystack.size(); ++start) {
      const auto expected = reference.find(start, start + len);
      const auto got = searcher.find_in(haystack, start, start + len);
      // A failed ASSERT returns from this helper only; the calling test goes on with its next set.
      ASSERT_EQ(match_text(got), match_text(expected))
          << label << " span " << start << ".." << start + len;
      const std::vector<std::uint8_t> copy(haystack.begin() + start,
                                           haystack.begin() + start + len);
      auto alone = searcher.find_in(std::span(copy), 0, len);
      if (alone) {
        // The copy starts at offset 0, so its match is moved back to haystack offsets before the
        // comparison.
        alone->start += start;
        alone->end += start;
      }
      ASSERT_EQ(match_text(alone), match_text(expected))
          << label << " copied span " << start << ".." << start + len;
    }
  }
}

TEST(PackedSearcher, EverySpanMatchesTheReference) {
  // The fixed seed makes the generator repeat the same sequence on each run, so a failing set can
  // be reproduced. Adding or reordering draws changes all the sets after that point.
  std::mt19937 rng(7);
  const std::uint64_t features = platform::cpu_features();
  struct Set {
    std::size_t count;
    std::string_view alphabet;
  };
  // Few patterns over two letters (dense matches), more over a wider
  // alphabet (several keys per bucket), up to 64 for the 16-bucket kind.
  const Set sets[] = {{1, "ab"}, {5, "abAB"}, {20, "abcABC"}, {64, "abcdeABCDE\xe1"}};
  for (MatchKind kind : {MatchKind::LeftmostFirst, MatchKind::LeftmostLongest}) {
    for (std::size_t shortest = 1; shortest <= 4; ++shortest) {
      for (const Set& set : sets) {
        const auto patterns = random_patterns(rng, set.count, shortest, set.alphabet);
        const std::string haystack = random_haystack(rng, 140, set.alphabet);
        const std::string about = std::string(match_kind_name(kind)) + " shortest " +
                                  std::to_string(shortest) + " patterns " +
                                  std::to_string(set.count);
        // Rabin-Karp needs no processor feature, so this half must succeed everywhere.
        const auto forced_rk = build(patterns, rabin_karp(kind));
        ASSERT_TRUE(forced_rk.has_value());
        expect_all_spans(*forced_rk, patterns, kind, haystack, "RabinKarp " + about);
        for (const ForcedTeddy& forced : kForcedTeddy) {
          if ((features & forced.feature) == 0) continue;
          Config config;
          config.match_kind = kind;
          config.teddy_fat = forced.fat;
          config.teddy_256bit = forced.wide;
          // With the pattern limits lifted, a set's size is no reason to refuse it, and the test
          // can demand a searcher for each set.
          config.heuristic_limits = false;
          const auto searcher = build(patterns, config);
          ASSERT_TRUE(searcher.has_value()) << forced.name << " " << about;
          // Shows that the forced kind was really built; otherwise another variant could give
          // correct answers and the intended one would go untested.
          ASSERT_NE(searcher->debug().find(std::string("imp: ") + forced.name),
                    std::string::npos);
          // With a shortest literal of 1 byte Teddy starts at spans of 16 bytes, with 4 bytes at
          // 19. The lengths 0 to 100 therefore exercise the Rabin-Karp path, the switch between
          // the two and the vector path.
          ASSERT_EQ(searcher->minimum_len(), 15 + shortest);
          // The parentheses build a std::string first; adding the literal directly to the name
          // would add two pointers, which does not compile.
          expect_all_spans(*searcher, patterns, kind, haystack, forced.name + (" " + about));
        }
      }
    }
  }
}

TEST(PackedBuilder, RefusesWhatItCannotServe) {
  std::vector<std::string> many;
  // The 128 literals, "p1000" to "p1127", are distinct and fill the builder exactly to its limit.
  for (int i = 0; i < 128; ++i) many.push_back("p" + std::to_string(1000 + i));
  EXPECT_TRUE(build(many, rabin_karp()).has_value());
  // Teddy's default limits refuse more than 64 patterns.
  EXPECT_FALSE(build(many).has_value());

  auto too_many = many;
  // The 129th literal makes the builder inert, so neither forcing Rabin-Karp nor lifting Teddy's
  // limits helps.
  too_many.push_back("p9999");
  Config unlimited;
  unlimited.heuristic_limits = false;
  EXPECT_FALSE(build(too_many, rabin_karp()).has_value());
  EXPECT_FALSE(build(too_many, unlimited).has_value());

  // One empty literal spoils the whole set, even with valid ones before and after it.
  EXPECT_FALSE(build({"abc", "", "def", "ghi"}, rabin_karp()).has_value());
  // Here the builder is not inert; it refuses because its store is empty.
  EXPECT_FALSE(build({}, rabin_karp()).has_value());
  EXPECT_FALSE(build({""}, rabin_karp()).has_value());
}

TEST(PackedBuilder, InertBuilderIgnoresLaterPatterns) {
  Builder builder(rabin_karp());
  // If the last add restarted the collection, build would return a searcher for "def" alone,
  // silently missing "abc".
  builder.add("abc").add("").add("def");
  EXPECT_FALSE(builder.build().has_value());
}

TEST(PackedBuilder, BuildLeavesBuilderUsable) {
  Builder builder(rabin_karp());
  builder.add("abc");
  const auto first = builder.build();
  // The first searcher holds its own copy of the store, so it must still report one pattern after
  // this add.
  builder.add("de");
  const auto second = builder.build();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->patterns().len(), 1u);
  EXPECT_EQ(second->patterns().len(), 2u);
  // The shorter second literal lowers the minimum from 3 to 2.
  EXPECT_EQ(second->patterns().minimum_len(), 2u);
}

TEST(PackedSearcher, MatchKindPicksAmongMatchesAtOnePosition) {
  // Both literals start at offset 2. The dashes bring the haystack to 47 bytes, well past the 15 +
  // 2 that the forced Teddy kinds need, so that Teddy does not hand the span to Rabin-Karp.
  const std::string haystack = "xxabcxx" + std::string(40, '-');
  struct Case {
    MatchKind kind;
    Match expected;
  };
  // Each expected match is pattern, start, end: first-added picks "ab" ending at 4, longest picks
  // "abc" ending at 5.
  const Case cases[] = {
      {MatchKind::LeftmostFirst, {0, 2, 4}},
      {MatchKind::LeftmostLongest, {1, 2, 5}},
  };
  for (const Case& c : cases) {
    Config teddy_config;
    teddy_config.match_kind = c.kind;
    for (const Config& config : {rabin_karp(c.kind), teddy_config}) {
      const auto searcher = build({"ab", "abc"}, config);
      if (!searcher) continue;  // no vector support for Teddy here
      EXPECT_EQ(searcher->find_in(haystack, 0, haystack.size()), c.expected)
          << match_kind_name(c.kind) << " " << searcher->uses_teddy();
    }
  }
}

TEST(PackedSearcher, LongestFirstOrderIsStable) {
  Config config = rabin_karp(MatchKind::LeftmostLongest);
  const auto searcher = build({"ab", "abcd", "xy", "abce"}, config);
  ASSERT_TRUE(searcher);
  // The four-byte literals 1 and 3 come first, then the two-byte ones 0 and 2, each pair in
  // ascending ID order.
  EXPECT_EQ(searcher->patterns().order(), (std::vector<PatternID>{1, 3, 0, 2}));
}

TEST(PackedSearcher, SpanEdges) {
  const auto searcher = build({"needle"}, rabin_karp());
  ASSERT_TRUE(searcher);
  const std::string haystack = "a needle here";
  // Ends exactly at the span end.
  EXPECT_EQ(searcher->find_in(haystack, 0, 8), (Match{0, 2, 8}));
  // Would extend past the span end.
  EXPECT_FALSE(searcher->find_in(haystack, 0, 7));
  // Starts before the span.
  EXPECT_FALSE(searcher->find_in(haystack, 3, haystack.size()));
  // An empty span is shorter than the six-byte fingerprint, so the search returns before it reads
  // a byte; the next check does the same at the very end of the haystack.
  EXPECT_FALSE(searcher->find_in(haystack, 5, 5));
  EXPECT_FALSE(searcher->find_in(haystack, haystack.size(), haystack.size()));
}

TEST(RabinKarp, HashLenIsTheShortestPattern) {
  const auto searcher = build({"abcdef", "xyz", "abq"}, rabin_karp());
  ASSERT_TRUE(searcher);
  // Without Teddy there is no span length at which the method switches, so the minimum is 0
  // although the shortest literal has 3 bytes.
  EXPECT_EQ(searcher->minimum_len(), 0u);
  EXPECT_FALSE(searcher->uses_teddy());
  // The long pattern is found by its first three bytes.
  EXPECT_EQ(searcher->find_in(std::string_view("zzabcdefzz"), 0, 10), (Match{0, 2, 8}));
  // "abc" at offset 2 has the fingerprint of "abcdef", but the sixth byte is 'z', so the byte
  // comparison rejects it and the search rolls on to "abq" at 9.
  EXPECT_EQ(searcher->find_in(std::string_view("zzabcdezzabq"), 0, 12), (Match{2, 9, 12}));

  // A short pattern whose fingerprint differs from the long one's by 64
  // shares its bucket; both are still told apart and found.
  const std::string shorter = "ab\xa3";
  const auto shared = build({shorter, "abcdef"}, rabin_karp());
  ASSERT_TRUE(shared);
  // The same sum the table computes by doubling: 4 * 97 + 2 * 98 + 99 = 683, and 747 for the short
  // literal. Both leave 43 modulo 64.
  const std::uint64_t long_hash = 4 * 'a' + 2 * 'b' + 'c';
  const std::uint64_t short_hash = 4 * 'a' + 2 * 'b' + 0xa3;
  ASSERT_EQ(long_hash % 64, short_hash % 64);
  // The short literal comes first in the bucket, but its fingerprint 747 is not 683, so it is
  // passed over.
  EXPECT_EQ(shared->find_in(std::string_view("zzabcdefzz"), 0, 10), (Match{1, 2, 8}));
  // At offset 2 the long literal's fingerprint fits but its bytes do not; the short one is then
  // found at 7.
  EXPECT_EQ(shared->find_in("zzabcde" + shorter, 0, 10), (Match{0, 7, 10}));
}

TEST(RabinKarp, PowerOfTwoWrapsForLongPatterns) {
  struct Case {
    std::size_t len;
    std::uint64_t hash_2pow;
  };
  // Length 64 gives the largest power that fits in 64 bits; from 65 on, the power is 0 modulo
  // 2^64.
  const Case cases[] = {{1, 1}, {2, 2}, {64, std::uint64_t{1} << 63}, {65, 0}, {200, 0}};
  for (const Case& c : cases) {
    auto store = std::make_shared<Patterns>();
    store->add(std::string(c.len, 'q'));
    const RabinKarp rk(store);
    EXPECT_EQ(rk.hash_len(), c.len);
    EXPECT_EQ(rk.hash_2pow(), c.hash_2pow) << "length " << c.len;
    // The rolling hash stays exact when the oldest byte drops out entirely.
    std::string haystack = std::string(3, 'x') + std::string(c.len + 2, 'q') + "x";
    // The window must roll three times, dropping an 'x' each time, before it holds only 'q'. The
    // run of 'q' is two bytes longer than the literal, so later positions match too and the result
    // must be the leftmost.
    const auto m =
        rk.find_at(reinterpret_cast<const std::uint8_t*>(haystack.data()), haystack.size(), 0);
    EXPECT_EQ(match_text(m), match_text(Match{0, 3, 3 + c.len})) << "length " << c.len;
  }
}

TEST(RabinKarp, BucketsHoldPatternsInPriorityOrder) {
  auto store = std::make_shared<Patterns>();
  for (const char* p : {"ab", "abcd", "ab", "zz"}) store->add(p);
  // The order has to be set before the table is built, because the constructor files the entries
  // in that order.
  store->set_match_kind(MatchKind::LeftmostLongest);
  const RabinKarp rk(store);
  const std::uint64_t h = 2 * 'a' + 'b';
  const auto& bucket = rk.buckets()[h % 64];
  // The fingerprint covers two bytes, so "abcd" and both copies of "ab" share 292, bucket 36,
  // while "zz" gives 366 and lands in bucket 46. Duplicates keep separate entries, and the longest
  // literal comes first.
  ASSERT_EQ(bucket.size(), 3u);
  EXPECT_EQ(bucket[0].pattern, 1u);
  EXPECT_EQ(bucket[1].pattern, 0u);
  EXPECT_EQ(bucket[2].pattern, 2u);
  EXPECT_EQ(bucket[0].hash, h);
}

TEST(PackedSearcher, ShortSpansUseRabinKarpWithTheSameResult) {
  const auto teddy = build({"foo", "bar"});
  if (!teddy) GTEST_SKIP() << "no Teddy variant on this processor";
  ASSERT_TRUE(teddy->uses_teddy());
  const std::string haystack = "..bar...foo.........................";
  // Growing the span from 0 crosses the length where Teddy takes over. The answer must be none up
  // to end 4 and "bar" at 2..5 from then on, whichever method ran.
  for (std::size_t end = 0; end <= haystack.size(); ++end) {
    const auto expected =
        BruteForce({"foo", "bar"}, MatchKind::LeftmostFirst, haystack).find(0, end);
    EXPECT_EQ(match_text(teddy->find_in(haystack, 0, end)), match_text(expected)) << end;
  }
}

TEST(PackedSearcher, MemoryUsageAddsItsParts) {
  const auto rk = build({"abc", "defg"}, rabin_karp());
  ASSERT_TRUE(rk);
  // Two strings with their 4-byte IDs, plus 3 + 4 pattern bytes.
  const std::uint64_t store = 2 * (sizeof(std::string) + 4) + 7;
  // All 64 bucket vectors count, including the empty ones, and each literal adds one entry.
  const std::uint64_t table =
      64 * sizeof(std::vector<RabinKarp::Entry>) + 2 * sizeof(RabinKarp::Entry);
  EXPECT_EQ(rk->memory_usage(), store + table);
  Config slim;
  slim.teddy_256bit = false;
  // The slim kind still needs vector support; without it this part is skipped and the Rabin-Karp
  // sum above remains the check.
  if (const auto teddy = build({"abc", "defg"}, slim)) {
    EXPECT_EQ(teddy->memory_usage(), store + table + 8);
  }
}

TEST(PackedSearcher, DebugForm) {
  const auto rk = build({"ab"}, rabin_karp());
  ASSERT_TRUE(rk);
  const std::string text = rk->debug();
  // rfind with position 0 can match only at the start, so a result of 0 means that the text begins
  // with this form.
  EXPECT_EQ(text.rfind("Searcher { patterns: Patterns { kind: LeftmostFirst, by_id: [[97, 98]], "
                       "order: [0], minimum_len: 2, total_pattern_bytes: 2 }, rabinkarp: "
                       "RabinKarp { patterns: Patterns {",
                       0),
            0u)
      << text;
  // The power for a two-byte fingerprint is 2^(2 - 1) = 2.
  EXPECT_NE(text.find("hash_len: 2, hash_2pow: 2 }, search_kind: RabinKarp, minimum_len: 0 }"),
            std::string::npos)
      << text;
  // The entry is fingerprint and ID: 2 * 97 + 98 = 292 for pattern 0.
  EXPECT_NE(text.find("[(292, 0)]"), std::string::npos) << text;
}

}  // namespace
}  // namespace zk::literal::packed
