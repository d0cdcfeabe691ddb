// Teddy: the variant chosen for a pattern set, bucket assignment, nibble masks,
// the leading-word prefix set of the verification, the debug form, and every
// kernel at every length against a brute-force reference.
#include "literal/packed/teddy/teddy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "literal/packed/brute_force.h"
#include "literal/packed/teddy/generic.h"
#include "platform/cpu_features.h"

namespace zk::literal::packed::teddy {
namespace {

constexpr std::uint64_t kNone = platform::kFeatureDetected | platform::kFeatureSse2;
constexpr std::uint64_t kSsse3 = kNone | platform::kFeatureSsse3;
constexpr std::uint64_t kAvx2 = kSsse3 | platform::kFeatureAvx | platform::kFeatureAvx2;

std::shared_ptr<const Patterns> store_of(const std::vector<std::string>& patterns,
                                         MatchKind kind = MatchKind::LeftmostFirst) {
  auto store = std::make_shared<Patterns>();
  for (const std::string& p : patterns) store->add(p);
  store->set_match_kind(kind);
  return store;
}

// `count` distinct patterns, the first `shortest` bytes long and the others
// one byte longer.
std::vector<std::string> distinct(std::size_t count, std::size_t shortest) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string p(i == 0 ? shortest : shortest + 1, 'a');
    p[p.size() - 1] = static_cast<char>(0x20 + i);
    if (p.size() > 1) p[0] = static_cast<char>(0x80 + i);
    out.push_back(p);
  }
  return out;
}

// The variant's type name, the first word of its debug form.
std::string variant_name(const std::optional<Searcher>& s) {
  if (!s) return "none";
  const std::string text = s->debug();
  const std::size_t at = text.find("imp: ") + 5;
  return text.substr(at, text.find(' ', at) - at);
}

TEST(TeddyChoice, VariantTable) {
  struct Case {
    std::size_t count;
    std::size_t shortest;
    std::uint64_t features;
    bool heuristic_limits;
    std::optional<bool> fat;
    std::optional<bool> wide;
    const char* variant;
    std::uint64_t minimum_len;
  };
  const std::optional<bool> unset;
  const Case cases[] = {
      // The default outcomes.
      {65, 3, kAvx2, true, unset, unset, "none", 0},
      {64, 3, kAvx2, true, unset, unset, "FatAVX2", 18},
      {33, 3, kAvx2, true, unset, unset, "FatAVX2", 18},
      {32, 3, kAvx2, true, unset, unset, "SlimAVX2", 18},
      {17, 2, kAvx2, true, unset, unset, "SlimAVX2", 17},
      {64, 2, kSsse3, true, unset, unset, "SlimSSSE3", 17},
      {20, 2, kSsse3, true, unset, unset, "SlimSSSE3", 17},
      {40, 2, kNone, true, unset, unset, "none", 0},
      {17, 1, kAvx2, true, unset, unset, "none", 0},
      {64, 1, kSsse3, true, unset, unset, "none", 0},
      {16, 1, kAvx2, true, unset, unset, "SlimAVX2", 16},
      {16, 1, kSsse3, true, unset, unset, "SlimSSSE3", 16},
      {1, 7, kAvx2, true, unset, unset, "SlimAVX2", 19},
      {1, 4, kSsse3, true, unset, unset, "SlimSSSE3", 19},
      {10, 5, kNone, true, unset, unset, "none", 0},
      // Limits off: any count, fat above 32, mask length 1 with many.
      {17, 1, kAvx2, false, unset, unset, "SlimAVX2", 16},
      {100, 1, kAvx2, false, unset, unset, "FatAVX2", 16},
      {128, 3, kSsse3, false, unset, unset, "SlimSSSE3", 18},
      // Preferences.
      {10, 3, kSsse3, true, unset, true, "none", 0},
      {10, 3, kSsse3, true, true, unset, "none", 0},
      {10, 3, kSsse3, true, false, false, "SlimSSSE3", 18},
      {10, 3, kAvx2, true, true, false, "none", 0},
      {10, 3, kAvx2, true, unset, false, "SlimSSSE3", 18},
      {10, 3, kAvx2, true, true, unset, "FatAVX2", 18},
      {40, 2, kAvx2, true, unset, true, "FatAVX2", 17},
      {40, 2, kAvx2, true, false, true, "SlimAVX2", 17},
      {40, 2, kAvx2, true, false, unset, "SlimAVX2", 17},
      {10, 3, kNone, false, false, false, "none", 0},
      {10, 3, kNone, false, true, true, "none", 0},
      // AVX2 counts as SSSE3 for the choice, but the 128-bit variant still
      // needs the processor to report SSSE3 itself.
      {10, 3, kAvx2 & ~platform::kFeatureSsse3, true, unset, false, "none", 0},
      {10, 3, kAvx2 & ~platform::kFeatureSsse3, true, unset, unset, "SlimAVX2", 18},
  };
  for (const Case& c : cases) {
    const auto s = build_for_features(c.features, c.heuristic_limits, c.fat, c.wide,
                                      store_of(distinct(c.count, c.shortest)));
    EXPECT_EQ(variant_name(s), c.variant)
        << c.count << " patterns, shortest " << c.shortest << ", features " << c.features
        << ", limits " << c.heuristic_limits;
    if (s) {
      EXPECT_EQ(s->minimum_len(), c.minimum_len) << c.count << " " << c.shortest;
    }
  }
}

TEST(TeddyChoice, MemoryUsageCountsTeddys) {
  const auto store = store_of(distinct(10, 3));
  struct Case {
    Variant variant;
    std::uint64_t memory_usage;
  };
  for (const Case& c :
       {Case{Variant::SlimSSSE3, 40}, Case{Variant::SlimAVX2, 80}, Case{Variant::FatAVX2, 40}}) {
    const auto s = build_variant(c.variant, kAvx2, store);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->memory_usage(), c.memory_usage) << variant_name(s);
  }
  EXPECT_FALSE(build_variant(Variant::SlimAVX2, kSsse3, store));
  EXPECT_FALSE(build_variant(Variant::FatAVX2, kSsse3, store));
  EXPECT_FALSE(build_variant(Variant::SlimSSSE3, kNone, store));
}

TEST(TeddyBuckets, KeysShareBucketsFromTheTop) {
  // IDs 3 to 8 repeat foo's key; ID 9 opens a new key.
  const auto store =
      store_of({"foo", "FOO", "bar", "foo", "foo", "foo", "foo", "foo", "foo", "baz"});
  const Teddy eight(store, 8);
  std::vector<std::vector<PatternID>> expected(8);
  expected[7] = {0, 1, 3, 4, 5, 6, 7, 8};
  expected[5] = {2};
  expected[6] = {9};
  EXPECT_EQ(eight.buckets, expected);

  const Teddy sixteen(store, 16);
  std::vector<std::vector<PatternID>> expected16(16);
  expected16[15] = {0, 1, 3, 4, 5, 6, 7, 8};
  expected16[13] = {2};
  expected16[6] = {9};
  EXPECT_EQ(sixteen.buckets, expected16);
}

TEST(TeddyBuckets, CaseVariantsShareABucketInStoreOrder) {
  // Leftmost-longest puts the longer ABCD first although it was added later.
  const auto store = store_of({"abc", "xyz", "ABCD"}, MatchKind::LeftmostLongest);
  const Teddy buckets(store, 8);
  EXPECT_EQ(buckets.buckets[5], (std::vector<PatternID>{2, 0}));
  EXPECT_EQ(buckets.buckets[6], (std::vector<PatternID>{1}));
}

TEST(TeddyMasks, NibbleBitsByLayout) {
  // 'a' is 0x61 and 'B' 0x42; pattern 0 goes to the top bucket.
  const auto store = store_of({"aB", "Bz"});
  const Layout slim(store, false, 32);
  ASSERT_EQ(slim.mask_len, 2u);
  EXPECT_EQ(slim.masks[0].lo[1], 0x80);
  EXPECT_EQ(slim.masks[0].lo[17], 0x80);
  EXPECT_EQ(slim.masks[0].hi[6], 0x80);
  EXPECT_EQ(slim.masks[0].hi[22], 0x80);
  EXPECT_EQ(slim.masks[0].lo[2], 0x40);  // 'B' of pattern 1, bucket 6
  EXPECT_EQ(slim.masks[0].hi[4], 0x40);
  EXPECT_EQ(slim.masks[1].lo[2], 0x80);    // 'B' of pattern 0 at position 1
  EXPECT_EQ(slim.masks[1].lo[0xA], 0x40);  // 'z' is 0x7A
  EXPECT_EQ(slim.masks[1].hi[7], 0x40);

  const Layout fat(store, true, 32);
  // Buckets 15 and 14 are bits 7 and 6 of the high half.
  EXPECT_EQ(fat.masks[0].lo[1], 0);
  EXPECT_EQ(fat.masks[0].lo[17], 0x80);
  EXPECT_EQ(fat.masks[0].hi[22], 0x80);
  EXPECT_EQ(fat.masks[0].lo[18], 0x40);
  EXPECT_EQ(fat.masks[0].hi[20], 0x40);
}

TEST(TeddyDebug, PrintsVariantLayoutAndVectors) {
  const auto s = build_variant(Variant::SlimAVX2, kAvx2, store_of({"a"}));
  ASSERT_TRUE(s);
  const std::string text = s->debug();
  EXPECT_EQ(text.rfind("Searcher { imp: SlimAVX2 { slim128: Slim { teddy: Teddy { patterns: "
                       "Patterns { kind: LeftmostFirst, by_id: [[97]]",
                       0),
            0u)
      << text;
  // lo has bit 7 at entry 1; hi at entry 6.
  EXPECT_NE(text.find("masks: [Mask { lo: __m128i(32768, 0), hi: __m128i(" +
                      std::to_string(std::int64_t{0x80} << 48) + ", 0) }]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("lo: __m256i(32768, 0, 32768, 0)"), std::string::npos) << text;
  EXPECT_NE(text.find("memory_usage: 8, minimum_len: 16 }"), std::string::npos) << text;
}

TEST(TeddyVerification, PrefixSetHoldsEveryLeadingWord) {
  std::vector<std::string> patterns;
  for (std::size_t len = 1; len <= 12; ++len) {
    std::string p;
    for (std::size_t i = 0; i < len; ++i) p.push_back(static_cast<char>(0x41 + 7 * len + i));
    patterns.push_back(p);
  }
  patterns.push_back(std::string("\xff\x00\x01", 3));
  const auto store = store_of(patterns);
  const PrefixSet set(*store);
  for (const std::string& p : patterns) {
    // The pattern's leading bytes followed by anything.
    std::uint8_t bytes[8];
    std::memset(bytes, 0xEE, sizeof bytes);
    std::memcpy(bytes, p.data(), std::min<std::size_t>(8, p.size()));
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    EXPECT_TRUE(set.may_contain(word)) << fmt_bytes(p);
  }
  // Words agreeing with no pattern are nearly all refused.
  std::mt19937_64 rng(3);
  int admitted = 0;
  for (int i = 0; i < 10000; ++i) admitted += set.may_contain(rng() | 0x80) ? 1 : 0;
  EXPECT_LT(admitted, 10);

  // A short key and a longer one ending in zero bytes are equal as numbers,
  // yet a word agreeing only with the short one is not taken for the long.
  const auto zeros = store_of({"q", std::string("z\0\0", 3)});
  const PrefixSet zero_set(*zeros);
  std::uint64_t z_word = 0;
  std::memcpy(&z_word, "zzzzzzzz", 8);
  EXPECT_FALSE(zero_set.may_contain(z_word));
  std::memcpy(&z_word, "z\0\0zzzzz", 8);
  EXPECT_TRUE(zero_set.may_contain(z_word));
}

// The three kinds with the features their kernels need, as buildable here.
struct Kind {
  Variant variant;
  const char* name;
  std::uint64_t feature;
};
const Kind kKinds[] = {
    {Variant::SlimSSSE3, "SlimSSSE3", platform::kFeatureSsse3},
    {Variant::SlimAVX2, "SlimAVX2", platform::kFeatureAvx2},
    {Variant::FatAVX2, "FatAVX2", platform::kFeatureAvx2},
};

// Searches `span` copied into an exactly sized buffer, so that reading past
// either end is caught by the address sanitizer; the result as "id@start".
std::string find_in_copy(const Searcher& s, std::string_view span) {
  const std::vector<std::uint8_t> copy(span.begin(), span.end());
  const auto m = s.find(copy.data(), copy.data() + copy.size());
  if (!m) return "none";
  return std::to_string(m->pattern) + "@" + std::to_string(m->start - copy.data()) + ".." +
         std::to_string(m->end - copy.data());
}

TEST(TeddyKernels, EdgeCases) {
  struct Case {
    const char* about;
    std::vector<std::string> patterns;
    std::string haystack;
    const char* expected;
  };
  const std::string pad16(16, '.');
  const std::string pad40(40, '.');
  const Case cases[] = {
      {"span of exactly minimum_len, N=3", {"abc"}, "abc" + std::string(15, '.'), "0@0..3"},
      {"exact minimum_len, match at its end", {"abc"}, std::string(15, '.') + "abc", "0@15..18"},
      {"N=3 at the first byte", {"xyz", "abcd"}, "abcd" + pad40, "1@0..4"},
      {"last byte through the tail chunk", {"wxyz"}, pad40 + "..wxyz", "0@42..46"},
      {"last byte, N=1", {"q"}, pad40 + ".....q", "0@45..46"},
      {"would run past the end", {"abcdef"}, pad40 + "abcde", "none"},
      {"earlier in order wins at one position", {"abcd", "ab"}, pad16 + "abcd" + pad16, "0@16..20"},
      {"earlier in order wins, other ID order", {"ab", "abcd"}, pad16 + "abcd" + pad16, "0@16..18"},
      {"positions 3 and 9 of one chunk", {"zzz", "yyy"}, "...yyy...zzz" + pad40, "1@3..6"},
      {"shared bucket, all candidates fail", {"ab", "qr"}, "aR" + pad40 + "qb" + pad16, "none"},
      {"shared-key near miss then match", {"abcde"}, "abcdX" + pad16 + "abcde" + pad16, "0@21..26"},
      {"high bytes", {"\xff\xfe", "\x80\x81"}, pad40 + "\x80\x81", "1@40..42"},
      {"no match", {"abc", "def"}, pad40 + pad40, "none"},
  };
  const std::uint64_t features = platform::cpu_features();
  for (const Kind& kind : kKinds) {
    if ((features & kind.feature) == 0) continue;
    for (const Case& c : cases) {
      const auto s = build_variant(kind.variant, features, store_of(c.patterns));
      ASSERT_TRUE(s);
      EXPECT_EQ(find_in_copy(*s, c.haystack), c.expected) << kind.name << ": " << c.about;
    }
  }
}

TEST(TeddyKernels, SlimAVX2SwitchesWidthAtThirtyThreeBytesForN2) {
  if (!platform::has_avx2()) GTEST_SKIP() << "no AVX2";
  const auto s = build_variant(Variant::SlimAVX2, platform::cpu_features(), store_of({"ab", "cd"}));
  ASSERT_TRUE(s);
  for (std::size_t len : {32u, 33u}) {
    std::string haystack(len, '.');
    haystack.replace(len - 2, 2, "cd");
    EXPECT_EQ(find_in_copy(*s, haystack),
              "1@" + std::to_string(len - 2) + ".." + std::to_string(len));
    haystack.replace(3, 2, "ab");
    EXPECT_EQ(find_in_copy(*s, haystack), "0@3..5");
  }
}

TEST(TeddyKernels, FatVerifiesByPositionThenBucket) {
  if (!platform::has_avx2()) GTEST_SKIP() << "no AVX2";
  // 16 patterns with distinct keys: ID i opens bucket 15 - i. ID 3 is in
  // bucket 12, ID 12 in bucket 3.
  std::vector<std::string> patterns;
  for (int i = 0; i < 16; ++i) patterns.push_back(std::string(1, static_cast<char>('@' + i)) + "#");
  const auto s = build_variant(Variant::FatAVX2, platform::cpu_features(), store_of(patterns));
  ASSERT_TRUE(s);
  const std::string id3 = patterns[3];
  const std::string id12 = patterns[12];
  // Bucket 12 at position 2 before bucket 3 at position 5.
  EXPECT_EQ(find_in_copy(*s, ".." + id3 + "." + id12 + std::string(20, '.')), "3@2..4");
  // Two buckets flagged at one position: bucket 12 (LA and Ar, whose nibbles
  // together admit "Lr") fails, bucket 3 (Lr itself) verifies.
  std::vector<std::string> shared;
  for (int i = 0; i < 20; ++i) shared.push_back(std::string(1, static_cast<char>('@' + i)) + "#");
  shared[3] = "LA";
  shared[19] = "Ar";
  shared[12] = "Lr";
  const auto store = store_of(shared);
  EXPECT_EQ(Teddy(store, 16).buckets[12], (std::vector<PatternID>{3, 19}));
  const auto t = build_variant(Variant::FatAVX2, platform::cpu_features(), store);
  ASSERT_TRUE(t);
  EXPECT_EQ(find_in_copy(*t, "..Lr" + std::string(20, '.')), "12@2..4");
  EXPECT_EQ(find_in_copy(*t, "..Lq" + std::string(20, '.')), "none");
}

TEST(TeddyKernels, LongSpansAcrossThePrefetchingLoop) {
  const std::uint64_t features = platform::cpu_features();
  const std::vector<std::string> patterns = {"needle", "nee", "haystack"};
  for (const Kind& kind : kKinds) {
    if ((features & kind.feature) == 0) continue;
    const auto s = build_variant(kind.variant, features, store_of(patterns));
    ASSERT_TRUE(s);
    // Matches far from the end, close to it, in the last bytes, and none.
    for (std::size_t at : {0u, 1u, 777u, 5000u, 9000u, 9990u, 9997u}) {
      std::string haystack(10000, '.');
      haystack.replace(at, 3, "nee");
      EXPECT_EQ(find_in_copy(*s, haystack),
                "1@" + std::to_string(at) + ".." + std::to_string(at + 3))
          << kind.name << " at " << at;
    }
    EXPECT_EQ(find_in_copy(*s, std::string(10000, 'n')), "none") << kind.name;
  }
}

TEST(TeddyKernels, EveryLengthAgainstTheReference) {
  const std::uint64_t features = platform::cpu_features();
  const std::vector<std::vector<std::string>> sets = {
      {"a"},
      {"ab", "ba", "bb"},
      {"abc", "cab", "ABC", "bca", "ccc"},
      {"abcd", "dcba", "aaaa", "bbbbb", "abcdd", "ABCD", "cdab"},
  };
  // Matches spread thinly, so that most spans' leftmost match lies deep
  // inside them, across chunk and lane boundaries.
  const std::string text =
      "abcd.............cba....ABCD..............aaaa.bbbbb.........cab.....cdddcab..."
      "ACBD.....................................dcba...abcdabc..............abcccab";
  for (const Kind& kind : kKinds) {
    if ((features & kind.feature) == 0) continue;
    for (const auto& patterns : sets) {
      for (MatchKind match_kind : {MatchKind::LeftmostFirst, MatchKind::LeftmostLongest}) {
        const auto s = build_variant(kind.variant, features, store_of(patterns, match_kind));
        ASSERT_TRUE(s);
        const std::string& haystack = text;
        const BruteForce reference(patterns, match_kind, haystack);
        for (std::size_t start = 0; start < haystack.size(); ++start) {
          for (std::size_t end = start + s->minimum_len(); end <= haystack.size(); ++end) {
            const auto expected = reference.find(start, end);
            const std::string want = expected ? std::to_string(expected->pattern) + "@" +
                                                    std::to_string(expected->start - start) + ".." +
                                                    std::to_string(expected->end - start)
                                              : "none";
            ASSERT_EQ(find_in_copy(*s, std::string_view(haystack).substr(start, end - start)), want)
                << kind.name << " span " << start << ".." << end;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zk::literal::packed::teddy
