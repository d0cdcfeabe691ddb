// Outer parents built by many threads at once: walk roots with common
// ancestors, added from twelve threads, get the same node for each shared
// ancestor while the handles live, and their verdicts agree with one
// thread's. Handles of sibling directories read their shared ancestors and
// are dropped on several threads at once, and a long chain of nodes is
// released without deep recursion. Also run under ThreadSanitizer.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ignore/ignore.h"
#include "platform/testing/scratch_directory.h"

namespace zk::ignore {
namespace {

// Each thread reads up the chain from its own child of a shared directory,
// then drops the child; whichever drops last releases the shared nodes,
// which the others have just read.
TEST(IgnoreTreeThreads, SiblingsReadAndReleaseTheirSharedAncestors) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 50; ++round) {
    std::vector<Ignore> children;
    {
      Ignore shared = IgnoreRootBuilder().build(std::nullopt);
      for (int depth = 0; depth < 20; ++depth) shared = shared.enter_dir_unread("d" + std::to_string(depth));
      for (int i = 0; i < kThreads; ++i) children.push_back(shared.enter_dir_unread("c" + std::to_string(i)));
    }
    std::vector<std::thread> threads;
    std::vector<int> depths(kThreads, 0);
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&children, &depths, i] {
        Ignore child = std::move(children[i]);
        for (const IgnoreNode* node = &child.node(); node != nullptr; node = node->parent_node()) ++depths[i];
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(depths[i], 22) << "thread " << i << ", round " << round;
  }
}

// A chain far deeper than the stack could unwind recursively.
TEST(IgnoreTreeThreads, LongChainIsReleasedWithoutDeepRecursion) {
  Ignore handle = IgnoreRootBuilder().build(std::nullopt);
  for (int depth = 0; depth < 300000; ++depth) handle = handle.enter_dir_unread("d");
  handle = IgnoreRootBuilder().build(std::nullopt);  // drops the whole chain
  EXPECT_EQ(handle.node().parent_node(), nullptr);
}

TEST(IgnoreTreeThreads, ManyThreadsAddParentsOfOneTree) {
  platform::testing::ScratchDirectory scratch("ignore_tree_threads");
  ASSERT_TRUE(scratch.make_directory("a"));
  ASSERT_TRUE(scratch.make_directory(".git"));
  ASSERT_TRUE(scratch.write_file(".gitignore", "*.o\n"));
  ASSERT_TRUE(scratch.write_file("a/.ignore", "!keep.o\n"));
  constexpr int kThreads = 12;
  for (int i = 0; i < kThreads; ++i) ASSERT_TRUE(scratch.make_directory("a/r" + std::to_string(i)));
  const Ignore root = IgnoreRootBuilder().build(std::nullopt);
  std::vector<Ignore::Entered> results(kThreads, Ignore::Entered{root, std::nullopt});
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] { results[i] = root.add_parents(scratch / ("a/r" + std::to_string(i))); });
  }
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  std::vector<char> verdicts(kThreads * 2);
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_FALSE(results[i].error.has_value());
    EXPECT_EQ(&results[i].handle.node(), &results[0].handle.node()) << "thread " << i;
    EXPECT_EQ(*results[i].handle.canonical_root(), scratch / ("a/r" + std::to_string(i)));
  }
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      const std::string dir = scratch / ("a/r" + std::to_string(i));
      const Ignore at = results[i].handle.enter_dir(dir).handle;
      verdicts[2 * i] = static_cast<char>(at.ignore_file_verdict(dir + "/x.o", false).code());
      verdicts[2 * i + 1] = static_cast<char>(at.ignore_file_verdict(dir + "/keep.o", false).code());
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(verdicts[2 * i], static_cast<char>(RuleVerdict::Code::Ignore)) << "thread " << i;
    EXPECT_EQ(verdicts[2 * i + 1], static_cast<char>(RuleVerdict::Code::Whitelist)) << "thread " << i;
  }
}

}  // namespace
}  // namespace zk::ignore
