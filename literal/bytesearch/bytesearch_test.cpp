// Every byte-search body, and the entry points, against a plain reference:
// all range lengths from 0 to 300 at every start offset modulo 64, with the
// needles absent, at either end, everywhere, scattered, and at each single
// position. Bytes just outside the range hold needles, so a probe that strays
// before the start shows up as a wrong answer; the range ends where its
// allocation ends, so a read past the end is caught by AddressSanitizer.
#include "literal/bytesearch/bytesearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "literal/bytesearch/bytesearch_bodies.h"
#include "platform/cpu_features.h"

namespace zk::literal::bytesearch {
namespace {


// The seven functions of one body, or the entry points.
struct Family {
  // Printed in failure messages, to tell which body gave the wrong answer.
  const char* name;
  Find1 fwd;
  Find2 fwd2;
  Find3 fwd3;
  Find1 rev;
  Find2 rev2;
  Find3 rev3;
  Count1 count;
};

// Lists the bodies that can run on this machine. The portable body is listed even where vector
// bodies are built, so it is tested there too. The racing test calls the entry points directly
// instead of using this list.
std::vector<Family> families() {
  std::vector<Family> all = {
      {"entry", memchr_fwd, memchr2_fwd, memchr3_fwd, memchr_rev, memchr2_rev, memchr3_rev,
       memchr_count},
      {"portable", portable::memchr_fwd, portable::memchr2_fwd, portable::memchr3_fwd,
       portable::memchr_rev, portable::memchr2_rev, portable::memchr3_rev,
       portable::memchr_count},
  };
#if ZK_BYTESEARCH_HAS_VECTOR_BODIES
  all.push_back({"sse2", sse2::memchr_fwd, sse2::memchr2_fwd, sse2::memchr3_fwd,
                 sse2::memchr_rev, sse2::memchr2_rev, sse2::memchr3_rev,
                 sse2::memchr_count});
  const std::uint64_t avx2_needs = platform::kFeatureAvx2 | platform::kFeaturePopcnt;
  // Both bits must be present, so the masked value is compared with the whole mask; a test for
  // nonzero would accept a processor with only one of them.
  if ((platform::cpu_features() & avx2_needs) == avx2_needs) {
    all.push_back({"avx2", avx2::memchr_fwd, avx2::memchr2_fwd, avx2::memchr3_fwd,
                   avx2::memchr_rev, avx2::memchr2_rev, avx2::memchr3_rev,
                   avx2::memchr_count});
  }
#endif
  return all;
}

// The one-needle searches and the count use n1, the two-needle searches add n2, and the
// three-needle searches add n3.
struct Needles {
  std::uint8_t n1, n2, n3;
};

// Offsets of the answers of the plain reference; -1 for none.
struct Answers {
  // The mark for no match has to be negative, because 0 is the offset of a match on the first
  // byte.
  long fwd = -1, fwd2 = -1, fwd3 = -1, rev = -1, rev2 = -1, rev3 = -1;
  std::uint64_t count = 0;
};

Answers reference(Needles n, const std::uint8_t* start, std::size_t len) {
  Answers a;
  for (std::size_t i = 0; i < len; ++i) {
    const std::uint8_t b = start[i];
    const long at = static_cast<long>(i);
    // Each flag includes the one before it. With needles a, b, c and a byte b, one is false while
    // two and three are true, so only the two- and three-needle answers move.
    const bool one = b == n.n1, two = one || b == n.n2, three = two || b == n.n3;
    // The forward answers are written once, while still negative, and so keep the first match; the
    // reverse answers below are overwritten by each later match and end on the last.
    if (one && a.fwd < 0) a.fwd = at;
    if (two && a.fwd2 < 0) a.fwd2 = at;
    if (three && a.fwd3 < 0) a.fwd3 = at;
    if (one) a.rev = at;
    if (two) a.rev2 = at;
    if (three) a.rev3 = at;
    a.count += one;
  }
  return a;
}

// Turns a search result into the form Answers uses, so that nullptr compares equal to the default
// of -1.
long offset(const std::uint8_t* found, const std::uint8_t* start) {
  return found == nullptr ? -1 : static_cast<long>(found - start);
}

// Compares all seven functions of f on [start, start + len) with expected.
testing::AssertionResult agrees(const Family& f, Needles n, const std::uint8_t* start,
                                std::size_t len, const Answers& expected) {
  const std::uint8_t* end = start + len;
  // The initializers fill the members of Answers by position, so they must stay in the order in
  // which that struct declares them.
  const Answers got = {
      offset(f.fwd(n.n1, start, end), start),
      offset(f.fwd2(n.n1, n.n2, start, end), start),
      offset(f.fwd3(n.n1, n.n2, n.n3, start, end), start),
      offset(f.rev(n.n1, start, end), start),
      offset(f.rev2(n.n1, n.n2, start, end), start),
      offset(f.rev3(n.n1, n.n2, n.n3, start, end), start),
      f.count(n.n1, start, end),
  };
  const struct {
    const char* name;
    long expected, got;
  } rows[] = {
      {"memchr_fwd", expected.fwd, got.fwd},
      {"memchr2_fwd", expected.fwd2, got.fwd2},
      {"memchr3_fwd", expected.fwd3, got.fwd3},
      {"memchr_rev", expected.rev, got.rev},
      {"memchr2_rev", expected.rev2, got.rev2},
      {"memchr3_rev", expected.rev3, got.rev3},
      {"memchr_count", static_cast<long>(expected.count), static_cast<long>(got.count)},
  };
  // Only the first mismatch is reported, and the dump of the haystack is built only then, so the
  // many passing cases don't pay for it.
  for (const auto& row : rows) {
    if (row.expected != row.got) {
      std::string bytes;
      for (std::size_t i = 0; i < len; ++i) bytes += std::to_string(start[i]) + " ";
      return testing::AssertionFailure()
             << f.name << " " << row.name << ": expected " << row.expected << ", got " << row.got
             << " (length " << len << ", start offset "
             << reinterpret_cast<std::uintptr_t>(start) % 64 << ", needles "
             << int{n.n1} << "/" << int{n.n2} << "/" << int{n.n3} << ", bytes " << bytes << ")";
    }
  }
  return testing::AssertionSuccess();
}

// A range of len bytes starting at offset start_offset from a 64-byte
// boundary, ending exactly where its allocation ends; the bytes before it
// hold needles.
class Haystack {
 public:
  // The 64-byte alignment of the allocation makes start_offset the true offset of the range modulo
  // 64. The bytes of the range itself are left unset: the caller must write them before a search
  // reads them.
  Haystack(std::size_t len, std::size_t start_offset, Needles n)
      : len_(len),
        start_offset_(start_offset),
        storage_(static_cast<std::uint8_t*>(
            ::operator new(start_offset + len, std::align_val_t{64}))) {
    const std::uint8_t lead[] = {n.n1, n.n2, n.n3};
    // The needles repeat in turn up to the range. With start_offset 5, the byte just before the
    // range is lead[4 % 3], which is n2.
    for (std::size_t i = 0; i < start_offset; ++i) storage_.get()[i] = lead[i % 3];
  }

  std::uint8_t* begin() { return storage_.get() + start_offset_; }
  std::size_t size() const { return len_; }

 private:
  // Memory from the aligned operator new must go back through the aligned operator delete, which
  // the default deleter would not call for this type.
  struct Free {
    void operator()(std::uint8_t* p) const { ::operator delete(p, std::align_val_t{64}); }
  };
  std::size_t len_;
  std::size_t start_offset_;
  std::unique_ptr<std::uint8_t, Free> storage_;
};

// Deterministic filler bytes that are none of the needles.
class Filler {
 public:
  explicit Filler(Needles n) : needles_(n) {}

  // Steps a xorshift generator and takes bits 24 to 31 of its state, drawing again while that byte
  // is a needle. The layouts rely on this: every needle in a filled range was put there on
  // purpose.
  std::uint8_t next() {
    for (;;) {
      state_ ^= state_ << 13;
      state_ ^= state_ >> 7;
      state_ ^= state_ << 17;
      const auto b = static_cast<std::uint8_t>(state_ >> 24);
      if (b != needles_.n1 && b != needles_.n2 && b != needles_.n3) return b;
    }
  }
  std::uint32_t below(std::uint32_t bound) {
    // Called only to advance the state; the byte it returns is dropped, and the remainder is taken
    // from the whole 64-bit state.
    next();
    return static_cast<std::uint32_t>(state_ % bound);
  }

 private:
  Needles needles_;
  // The seed must not be zero: shifts and xors keep a zero state at zero, and next() would then
  // loop forever if 0 were a needle. Being fixed, it makes a failing case repeat on the next run.
  std::uint64_t state_ = 0x9e3779b97f4a7c15u;
};

// Checks every family on hay as it stands.
testing::AssertionResult all_agree(const std::vector<Family>& fams, Needles n, Haystack& hay) {
  // Worked out once per haystack and shared by all families, so the bodies are also held to the
  // same answers as each other.
  const Answers expected = reference(n, hay.begin(), hay.size());
  for (const Family& f : fams) {
    testing::AssertionResult result = agrees(f, n, hay.begin(), hay.size(), expected);
    if (!result) return result;
  }
  return testing::AssertionSuccess();
}

enum class Layout { kAbsent, kFirst, kLast, kFirstAndLast, kEverywhere, kScattered };

// Rewrites the whole range before placing needles, so one Haystack can serve all the layouts
// without needles left over from the one before.
void fill(Haystack& hay, Layout layout, Needles n, Filler& filler) {
  std::uint8_t* p = hay.begin();
  const std::size_t len = hay.size();
  const std::uint8_t all[] = {n.n1, n.n2, n.n3};
  for (std::size_t i = 0; i < len; ++i) p[i] = filler.next();
  // Without this return, an empty range would have p[0] and p[len - 1] written outside it, len - 1
  // having wrapped around.
  if (len == 0) return;
  switch (layout) {
    case Layout::kAbsent:
      break;
    case Layout::kFirst:
      p[0] = n.n1;
      break;
    case Layout::kLast:
      p[len - 1] = n.n1;
      break;
    case Layout::kFirstAndLast:
      // With three distinct needles n1 is absent here, so the one-needle searches must find
      // nothing while the others do. At length 1 the second write replaces the first and only n3
      // remains.
      p[0] = n.n2;
      p[len - 1] = n.n3;
      break;
    case Layout::kEverywhere:
      std::memset(p, n.n1, len);
      break;
    case Layout::kScattered:
      for (std::size_t i = 0; i < len; ++i) {
        // Roughly one byte in twelve becomes a needle, picked from the three.
        if (filler.below(12) == 0) p[i] = all[filler.below(3)];
      }
      break;
  }
}

constexpr Layout kLayouts[] = {Layout::kAbsent,       Layout::kFirst,      Layout::kLast,
                               Layout::kFirstAndLast, Layout::kEverywhere, Layout::kScattered};

// Goes through 301 lengths and 6 layouts per offset; with all 64 offsets that is 115,584
// haystacks. One filler runs through the whole sweep, so the bytes vary from case to case. The
// function must return void because ASSERT_TRUE leaves it with a plain return.
void sweep(Needles n, const std::vector<std::size_t>& start_offsets) {
  const std::vector<Family> fams = families();
  Filler filler(n);
  for (std::size_t len = 0; len <= 300; ++len) {
    for (const std::size_t start_offset : start_offsets) {
      Haystack hay(len, start_offset, n);
      for (const Layout layout : kLayouts) {
        fill(hay, layout, n, filler);
        ASSERT_TRUE(all_agree(fams, n, hay)) << "layout " << static_cast<int>(layout);
      }
    }
  }
}

std::vector<std::size_t> every_offset() {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < 64; ++i) offsets.push_back(i);
  return offsets;
}

// Runs first so that the slots still point at their dispatchers: racing
// first calls all get the right answer.
TEST(ByteSearch, RacingFirstCallsAnswerCorrectly) {
  std::vector<std::uint8_t> hay(1000, 'x');
  // The only match for any of the calls below, as the other needles, y and z, do not occur.
  // Forward and reverse searches must therefore both give 700, and the count must be 1.
  hay[700] = '\n';
  const std::uint8_t* start = hay.data();
  const std::uint8_t* end = start + hay.size();
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the elements are read after the joins, so the
  // tally needs no lock.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    // The index t is captured by value, because the loop changes it while earlier threads may
    // still be running.
    threads.emplace_back([&, t] {
      wrong[t] += memchr_fwd('\n', start, end) != start + 700;
      wrong[t] += memchr2_fwd('\n', 'y', start, end) != start + 700;
      wrong[t] += memchr3_fwd('\n', 'y', 'z', start, end) != start + 700;
      wrong[t] += memchr_rev('\n', start, end) != start + 700;
      wrong[t] += memchr2_rev('\n', 'y', start, end) != start + 700;
      wrong[t] += memchr3_rev('\n', 'y', 'z', start, end) != start + 700;
      wrong[t] += memchr_count('\n', start, end) != 1;
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(ByteSearch, EmptyAndInvertedRangesFindNothing) {
  // All bytes are 0 and so are all the needles, so a body that looked at even one byte would
  // report a match.
  const std::uint8_t bytes[64] = {};
  for (const Family& f : families()) {
    for (const std::size_t back : {0, 1, 17, 40}) {
      // Starting 50 bytes in keeps the inverted end inside the array: the largest step back, 40,
      // gives bytes + 10.
      const std::uint8_t* start = bytes + 50;
      const std::uint8_t* end = start - back;
      EXPECT_EQ(f.fwd(0, start, end), nullptr) << f.name << " back " << back;
      EXPECT_EQ(f.fwd2(0, 0, start, end), nullptr) << f.name << " back " << back;
      EXPECT_EQ(f.fwd3(0, 0, 0, start, end), nullptr) << f.name << " back " << back;
      EXPECT_EQ(f.rev(0, start, end), nullptr) << f.name << " back " << back;
      EXPECT_EQ(f.rev2(0, 0, start, end), nullptr) << f.name << " back " << back;
      EXPECT_EQ(f.rev3(0, 0, 0, start, end), nullptr) << f.name << " back " << back;
      EXPECT_EQ(f.count(0, start, end), 0u) << f.name << " back " << back;
    }
  }
}

TEST(ByteSearch, DistinctNeedlesAtEveryLengthAndStartOffset) {
  sweep({'\n', 0x00, 0xff}, every_offset());
}

TEST(ByteSearch, EqualNeedlesBehaveLikeOne) {
  // These offsets lie on and beside multiples of 16 and 32, the places where the alignment of a
  // vector load changes.
  const std::vector<std::size_t> offsets = {0, 1, 15, 16, 31, 32, 33, 63};
  sweep({'a', 'a', 'a'}, offsets);
  // Here the first two needles are equal, and in the next sweep the first and third, so a repeated
  // needle is met in different places of the set.
  sweep({0x80, 0x80, 'z'}, offsets);
  sweep({'q', 0x7f, 'q'}, offsets);
}

// One needle at each position, for the lengths around every vector and block
// boundary: each lane of each probe and of each unrolled block is seen.
TEST(ByteSearch, SingleNeedleAtEveryPosition) {
  const Needles n = {'\r', '\t', ' '};
  const std::uint8_t all[] = {n.n1, n.n2, n.n3};
  const std::vector<Family> fams = families();
  Filler filler(n);
  for (const std::size_t len :
       {15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 130, 191, 255, 256, 257, 300}) {
    for (std::size_t start_offset = 0; start_offset < 64; ++start_offset) {
      Haystack hay(len, start_offset, n);
      for (std::size_t i = 0; i < len; ++i) hay.begin()[i] = filler.next();
      for (std::size_t pos = 0; pos < len; ++pos) {
        const std::uint8_t saved = hay.begin()[pos];
        // The needle changes with the position. At pos 4 it is the tab, n2, so the one-needle
        // searches must find nothing while the two- and three-needle searches give 4.
        hay.begin()[pos] = all[pos % 3];
        ASSERT_TRUE(all_agree(fams, n, hay)) << "needle at " << pos;
        // Puts the filler byte back, so the next position is again the only needle in the range.
        hay.begin()[pos] = saved;
      }
    }
  }
}

// A few hand-checked answers, so that the reference itself is pinned down.
TEST(ByteSearch, KnownAnswers) {
  // The letters take offsets 0 to 8, the 41 dots 9 to 49, then x is at 50, y at 51, z at 52 and
  // the newline at 53.
  const std::string text = "abcabcabc.........................................xyz\n";
  const auto* start = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* end = start + text.size();
  for (const Family& f : families()) {
    EXPECT_EQ(offset(f.fwd('c', start, end), start), 2) << f.name;
    // The position decides, not the order of the needles: y at 51 comes before z at 52 although z
    // is passed first.
    EXPECT_EQ(offset(f.fwd2('z', 'y', start, end), start), 51) << f.name;
    EXPECT_EQ(offset(f.fwd3('\n', 'q', 'x', start, end), start), 50) << f.name;
    EXPECT_EQ(offset(f.rev('a', start, end), start), 6) << f.name;
    // The last b, at 7, lies after the last a, at 6.
    EXPECT_EQ(offset(f.rev2('a', 'b', start, end), start), 7) << f.name;
    EXPECT_EQ(offset(f.rev3('x', 'y', 'z', start, end), start), 52) << f.name;
    EXPECT_EQ(f.count('.', start, end), 41u) << f.name;
    EXPECT_EQ(f.fwd('#', start, end), nullptr) << f.name;
    EXPECT_EQ(f.rev2('#', '%', start, end), nullptr) << f.name;
  }
}

}  // namespace
}  // namespace zk::literal::bytesearch
