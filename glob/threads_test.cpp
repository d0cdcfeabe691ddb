// One glob set searched from many threads at once: every thread's answers
// equal those of a single thread. The regex matchers share their search
// caches and pattern sets through pools; this also runs under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "glob/multi_glob.h"

namespace zk::glob {
namespace {

TEST(GlobThreadsTest, SharedSetAnswersAlike) {
  const char* const globs[] = {"*.rs",     "**/Cargo.toml", "src/lib.rs", "*.tar.gz", "src/**",
                               "a?c",      "**/l?b.rs",     "**/x*",      "d/*.rs",   "**/foo/bar"};
  MultiGlobBuilder builder;
  for (const char* text : globs) {
    auto glob = GlobPatternBuilder(text).literal_separator(true).build();
    ASSERT_TRUE(glob.ok());
    builder.add(std::move(glob).value());
  }
  auto built = builder.build();
  ASSERT_TRUE(built.ok());
  const MultiGlob& set = built.value();
  std::vector<std::string> paths;
  for (const char* dir : {"", "src/", "d/", "x/foo/", "a/b/"}) {
    for (const char* name : {"lib.rs", "Cargo.toml", "abc", "xyz", "bar", "q.tar.gz", "lab.rs"}) {
      paths.push_back(std::string(dir) + name);
    }
  }
  std::vector<std::vector<std::size_t>> want;
  for (const std::string& path : paths) want.push_back(set.matches(PathCandidate::new_(path)));

  std::vector<int> mismatches(12, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::size_t> got;
      for (int round = 0; round < 50; ++round) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
          const PathCandidate candidate = PathCandidate::new_(paths[i]);
          set.matches_into(candidate, got);
          if (got != want[i] || set.is_match_candidate(candidate) != !want[i].empty()) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace zk::glob
