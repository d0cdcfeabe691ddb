// One type matcher asked by many threads at once: every thread takes its own
// glob-index list from the matcher's pool and gets the verdicts one thread
// gets alone, deciding type included. Also run under ThreadSanitizer.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ignore/file_types.h"

namespace zk::ignore {
namespace {

// The verdict's code and the deciding type's name.
std::string verdict_of(const FileTypeMatcher& matcher, const std::string& path) {
  const TypeVerdict verdict = matcher.matched(path, false);
  std::string out(1, static_cast<char>('0' + static_cast<int>(verdict.code())));
  if (verdict.decider() != nullptr) out += verdict.decider()->name;
  return out;
}

TEST(FileTypeMatcherThreads, ManyThreadsMatchOneMatcher) {
  FileTypeMatcherBuilder builder;
  builder.add_defaults().select("rust").select("c").select("make").negate("h").select("license").select("sh");
  const FileTypeMatcher matcher = builder.build().value();
  std::vector<std::string> paths;
  for (int i = 0; i < 400; ++i) {
    const char* const names[] = {"a.rs", "b.c", "c.h", "Makefile", "LICENSE-MIT", ".bashrc", "x.py", ".."};
    paths.push_back("d" + std::to_string(i % 7) + "/" + names[i % 8]);
  }
  std::vector<std::string> expected;
  for (const std::string& path : paths) expected.push_back(verdict_of(matcher, path));
  std::vector<std::thread> threads;
  std::vector<int> mismatches(12, 0);
  for (int t = 0; t < 12; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
          if (verdict_of(matcher, paths[i]) != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 12; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  EXPECT_EQ(expected[0], "2rust");
  EXPECT_EQ(expected[2], "1h");
  EXPECT_EQ(expected[6], "1");
}

}  // namespace
}  // namespace zk::ignore
