// Statistics: duration addition and its carry, the checked counts, the JSON
// form and the end-of-run summaries; "human" is compared with Python's
// "%.6f" on random durations, and the JSON objects are parsed by Python.
#include "printer/search_stats.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "printer/testing/json_check.h"

namespace zk::printer {
namespace {

// Every count differs from the others, so two swapped fields would show in the expected texts. The
// half second makes adding two samples carry.
SearchStats sample() {
  SearchStats stats;
  stats.add_search_time(Duration{2, 500'000'000});
  stats.add_searches(3);
  stats.add_searches_with_match(2);
  stats.add_bytes_searched(1000);
  stats.add_bytes_printed(120);
  stats.add_matched_lines(7);
  stats.add_matches(9);
  return stats;
}

TEST(Duration, AdditionCarriesNanoseconds) {
  struct Case {
    Duration a, b, sum;
    std::string human;
  };
  // The rows sit around the carry and the rounding. 999 999 999 + 1 reaches exactly one second and
  // has to carry, while twice 999 999 999 leaves 999 999 998, which still prints as a full
  // "2.000000s". 499 ns and 501 ns lie on either side of half a microsecond, so they print as 0
  // and 1 in the sixth digit.
  const std::vector<Case> cases = {
      {{0, 600'000'000}, {0, 700'000'000}, {1, 300'000'000}, "1.300000s"},
      {{0, 0}, {0, 0}, {0, 0}, "0.000000s"},
      {{1, 999'999'999}, {0, 1}, {2, 0}, "2.000000s"},
      {{5, 0}, {7, 12'345'678}, {12, 12'345'678}, "12.012346s"},
      {{0, 999'999'999}, {0, 999'999'999}, {1, 999'999'998}, "2.000000s"},
      {{0, 499}, {0, 0}, {0, 499}, "0.000000s"},
      {{0, 500}, {0, 1}, {0, 501}, "0.000001s"},
  };
  for (const Case& c : cases) {
    // The sum is made in a copy because `add` works in place and the failure message still needs
    // `c.a`.
    Duration sum = c.a;
    sum.add(c.b);
    EXPECT_EQ(sum, c.sum) << c.a.secs << "s" << c.a.nanos << "ns + " << c.b.secs << "s" << c.b.nanos
                          << "ns gave " << sum.secs << "s" << sum.nanos << "ns";
    EXPECT_EQ(ElapsedDuration{sum}.to_json_value().find("human")->as_string(), c.human);
  }
  EXPECT_EQ(Duration::from_chrono(std::chrono::nanoseconds(3'000'000'007)), (Duration{3, 7}));
  EXPECT_EQ(Duration::from_chrono(std::chrono::nanoseconds(-5)), Duration{});
}

TEST(Duration, HumanAgreesWithPythonOnRandomDurations) {
  // The fixed seed gives the same durations on each run, so a failure can be repeated.
  std::mt19937_64 random(26);
  std::string cases;
  for (int i = 0; i < 2000; ++i) {
    Duration d;
    // The seconds cover several scales: below 10, below 100 000, any bit width through a shift of
    // 0 to 63, and none at all. Large values reach the range where a double no longer holds the
    // nanoseconds.
    switch (i % 4) {
      case 0: d.secs = random() % 10; break;
      case 1: d.secs = random() % 100000; break;
      case 2: d.secs = random() >> (random() % 64); break;
      default: d.secs = 0; break;
    }
    d.nanos = static_cast<std::uint32_t>(random() % 1'000'000'000);
    // Nanoseconds ending in 500 lie halfway between two microseconds, as 12 500 ns does between 12
    // and 13. The largest is 999 999 500, still below one second. As 7 and 4 share no factor,
    // these halves meet every scale of seconds above.
    if (i % 7 == 0) d.nanos = static_cast<std::uint32_t>((random() % 1'000'000) * 1000 + 500);  // ties
    cases += "H " + std::to_string(d.secs) + " " + std::to_string(d.nanos) + " " +
             ElapsedDuration{d}.to_json_value().find("human")->as_string() + "\n";
  }
  // All cases go to the checker in one call rather than one call per duration.
  const auto run = testing::run_json_check(cases);
  if (!run.python_available) GTEST_SKIP() << "python3 is not available: the comparison with Python did not run";
  EXPECT_TRUE(run.passed) << run.output;
}

TEST(SearchStats, StartsZeroedAndAddsEveryField) {
  const SearchStats zero;
  EXPECT_EQ(to_json_text(zero.to_json_value(), JsonLayout::Compact),
            R"({"elapsed":{"secs":0,"nanos":0,"human":"0.000000s"},"searches":0,"searches_with_match":0,)"
            R"("bytes_searched":0,"bytes_printed":0,"matched_lines":0,"matches":0})");

  // Adding 2.5 s to 2.5 s gives exactly 1 000 000 000 ns, so the expected 5 s with 0 ns also
  // proves the carry.
  SearchStats total = sample();
  total.add(sample());
  EXPECT_EQ(to_json_text(total.to_json_value(), JsonLayout::Compact),
            R"({"elapsed":{"secs":5,"nanos":0,"human":"5.000000s"},"searches":6,"searches_with_match":4,)"
            R"("bytes_searched":2000,"bytes_printed":240,"matched_lines":14,"matches":18})");

  SearchStats doubled = sample();
  // The source changes while it is being read here; a field read after its own update would differ
  // from `total`, which was built from two separate records.
  doubled.add(doubled);
  EXPECT_EQ(doubled, total) << "adding a record into itself doubles it";
}

TEST(SearchStats, SummariesOfARun) {
  const SearchStats total = sample();
  // 1 600 ns is 1.6 microseconds: the text rounds it to 3.000002, while the JSON form keeps the
  // exact 1600.
  const Duration total_time{3, 1'600};
  EXPECT_EQ(summary_text(total, total_time),
            "\n9 matches\n7 matched lines\n2 files contained matches\n3 files searched\n120 bytes printed\n"
            "1000 bytes searched\n2.500000 seconds spent searching\n3.000002 seconds\n");
  EXPECT_EQ(to_json_text(summary_json_value(total, total_time), JsonLayout::Compact),
            R"({"type":"summary","data":{"stats":{"elapsed":{"secs":2,"nanos":500000000,"human":"2.500000s"},)"
            R"("searches":3,"searches_with_match":2,"bytes_searched":1000,"bytes_printed":120,"matched_lines":7,)"
            R"("matches":9},"elapsed_total":{"secs":3,"nanos":1600,"human":"3.000002s"}}})");
}

TEST(SearchStats, JsonFormsParseInPython) {
  std::string cases;
  // The three values cover a filled record, an all-zero one and the nested message. Its 999 999
  // 999 ns give a "human" of "1.000000s" beside a "secs" of 0.
  for (const JsonValue& value : {sample().to_json_value(), SearchStats().to_json_value(),
                                 summary_json_value(sample(), Duration{0, 999'999'999})}) {
    cases += testing::json_case_line(value);
  }
  const auto run = testing::run_json_check(cases);
  if (!run.python_available) GTEST_SKIP() << "python3 is not available: the comparison with Python did not run";
  EXPECT_TRUE(run.passed) << run.output;
}

void overflow_a_count() {
  SearchStats stats;
  // This first addition lands exactly on the maximum and is allowed; the next one has to stop.
  stats.add_matches(UINT64_MAX);
  stats.add_matches(1);
}

// Adding 0 seconds passes the first check even at the maximum. The nanoseconds then reach 1 000
// 000 000, so it is the carry that stops, which tests the second check in `Duration::add`.
void overflow_a_duration() {
  Duration duration{UINT64_MAX, 999'999'999};
  duration.add(Duration{0, 1});
}

// EXPECT_DEATH runs each call in a child process and looks for the text in its error output, so
// changing a message in the checked additions means changing it here as well.
TEST(SearchStatsDeathTest, OverflowIsABrokenInvariant) {
  EXPECT_DEATH(overflow_a_count(), "matches count overflow");
  EXPECT_DEATH(overflow_a_duration(), "overflow when adding durations");
}

}  // namespace
}  // namespace zk::printer
