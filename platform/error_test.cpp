// The error chain: its display, debug form and a long chain's destruction.

#include "platform/error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zk::platform {
namespace {

TEST(Error, DisplayJoinsTheChainOutermostFirst) {
  Error inner("missing argument for option '--max-count'");
  // The rvalue overload moves `inner` into the new cause, so `inner` is not read again.
  Error outer = std::move(inner).context("missing value for flag --max-count");
  EXPECT_EQ(outer.display(), "missing value for flag --max-count: missing argument for option '--max-count'");
  EXPECT_EQ(outer.message(), "missing value for flag --max-count");
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->message(), "missing argument for option '--max-count'");
  EXPECT_EQ(outer.cause()->cause(), nullptr);
  EXPECT_EQ(Error("alone").display(), "alone");
}

TEST(Error, CopiesShareTheirCauses) {
  // Being const, `base` takes the copying overload of `context`, so it can be wrapped twice and
  // still display its own chain.
  const Error base("c", Error("d"));
  const Error a = base.context("a");
  const Error b = base.context("b");
  EXPECT_EQ(a.display(), "a: c: d");
  EXPECT_EQ(b.display(), "b: c: d");
  EXPECT_EQ(base.display(), "c: d");
}

TEST(Error, DebugFormQuotesEveryMessage) {
  const Error e("outer \"x\"", Error("inner\n"));
  EXPECT_EQ(e.debug(), "Error { message: \"outer \\\"x\\\"\", cause: Error { message: \"inner\\n\" } }");
}

TEST(Error, AMillionLinksAreShownAndDroppedWithoutDeepCalls) {
  Error e("root");
  // Each pass moves the chain so far into the cause of a new link, so no pass walks the links
  // already there.
  for (int i = 0; i < 1000000; ++i) e = std::move(e).context("c");
  std::string shown = e.display();
  // Each of the million outer links adds "c: " (3 bytes), and the innermost adds "root" (4).
  EXPECT_EQ(shown.size(), 1000000u * 3 + 4);
}

TEST(Error, FindsABrokenPipeAnywhereInTheChain) {
  const Error plain = Error("write failed", Error("disk full"));
  EXPECT_FALSE(plain.has_broken_pipe());

  const Error pipe = Error::from_io(IoError::with_message(IoErrorKind::BrokenPipe, "pipe closed")).context("outer");
  EXPECT_EQ(pipe.display(), "outer: pipe closed");
  EXPECT_TRUE(pipe.has_broken_pipe());
  ASSERT_NE(pipe.cause()->io_error(), nullptr);
  // Compares addresses: the search returns the I/O error stored in the link itself, not a copy.
  EXPECT_EQ(pipe.find_io_error(IoErrorKind::BrokenPipe), pipe.cause()->io_error());
  EXPECT_EQ(pipe.find_io_error(IoErrorKind::NotFound), nullptr);

  // An I/O error of another kind carrying a chain that holds the pipe.
  const IoError carrier = IoError::carrying(IoErrorKind::Other, pipe);
  // The search for the pipe passes "top", finds kind Other on the next link, and goes on into the
  // chain that link's I/O error carries.
  const Error nested = Error::from_io(carrier).context("top");
  EXPECT_EQ(nested.display(), "top: outer: pipe closed");
  EXPECT_TRUE(nested.has_broken_pipe());
  // The carrier's own kind is tested before its carried chain, so wrapping hides neither.
  EXPECT_NE(nested.find_io_error(IoErrorKind::Other), nullptr);

  const Error os = Error::from_io(IoError::from_os_code(EPIPE));
  EXPECT_TRUE(os.has_broken_pipe());
}

}  // namespace
}  // namespace zk::platform
