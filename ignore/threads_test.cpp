// One rule set matched by many threads at once: every thread takes its own
// glob-index list from the set's pool and gets the verdicts one thread gets
// alone. Also run under ThreadSanitizer.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ignore/rule_set.h"

namespace zk::ignore {
namespace {

TEST(IgnoreRuleSetThreads, ManyThreadsMatchOneSet) {
  IgnoreRuleSetBuilder builder("root");
  for (const char* line : {"*.o", "!keep.o", "build/", "/top", "src/**/gen", "*.[ch]~", "a*b?c"}) {
    ASSERT_TRUE(builder.add_line(std::nullopt, line).ok()) << line;
  }
  const IgnoreRuleSet set = builder.build().value();
  std::vector<std::string> paths;
  for (int i = 0; i < 400; ++i) {
    const char* const names[] = {"x.o", "keep.o", "build", "top", "gen", "y.c~", "aXbYc", "plain"};
    paths.push_back("root/d" + std::to_string(i % 7) + (i % 3 == 0 ? "/src/q/" : "/") + names[i % 8]);
  }
  std::vector<char> expected;
  for (const std::string& path : paths) {
    expected.push_back(static_cast<char>(set.matched_stripped(set.strip_root(path), path.size() % 2 == 0).code()));
  }
  std::vector<std::thread> threads;
  std::vector<int> mismatches(12, 0);
  for (int t = 0; t < 12; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
          const RuleVerdict verdict = set.matched_stripped(set.strip_root(paths[i]), paths[i].size() % 2 == 0);
          if (static_cast<char>(verdict.code()) != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 12; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace zk::ignore
