/*
 * Builds errors through IoError's public factories and checks what each source reports: kind,
 * number, carried value, display and debug text. Exact strings are compared, so the tests also pin
 * the C library's wording and the Linux error numbers. Two small local types stand for carried
 * errors, one for each way a carried value can supply its text.
 */
#include "platform/io_error.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace zk::platform {
namespace {

// One errno number and the kind it must map to.
struct KindCase {
  int code;
  IoErrorKind kind;
};

TEST(IoError, OsErrorNumbersMapToTheirKinds) {
  // EACCES and EPERM share a kind. EIO and EISDIR have none of their own and check the fallback to
  // Other.
  const KindCase cases[] = {
      {EPIPE, IoErrorKind::BrokenPipe},     {EINTR, IoErrorKind::Interrupted},
      {ENOENT, IoErrorKind::NotFound},      {EACCES, IoErrorKind::PermissionDenied},
      {EPERM, IoErrorKind::PermissionDenied}, {EIO, IoErrorKind::Other},
      {EISDIR, IoErrorKind::Other},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(IoError::from_os_code(c.code).kind(), c.kind) << "errno " << c.code;
  }
}

TEST(IoError, OsErrorShowsTheLibraryTextAndTheNumber) {
  const IoError error = IoError::from_os_code(ENOENT);
  EXPECT_EQ(error.display(), "No such file or directory (os error 2)");
  // Compares an optional with a plain number, so an empty optional would fail too.
  EXPECT_EQ(error.os_code(), ENOENT);
  EXPECT_EQ(error.debug(), "IoError { kind: NotFound, os error 2: No such file or directory }");
  EXPECT_EQ(IoError::from_os_code(EPIPE).display(), "Broken pipe (os error 32)");
}

TEST(IoError, LastOsErrorReadsErrno) {
  // Set directly before the call, since anything in between could change errno.
  errno = EACCES;
  const IoError error = IoError::last_os_error();
  EXPECT_EQ(error.kind(), IoErrorKind::PermissionDenied);
  EXPECT_EQ(error.display(), "Permission denied (os error 13)");
}

TEST(IoError, MessageErrorShowsTheMessage) {
  const IoError error = IoError::with_message(IoErrorKind::WriteZero, "failed to write whole buffer");
  EXPECT_EQ(error.kind(), IoErrorKind::WriteZero);
  EXPECT_EQ(error.display(), "failed to write whole buffer");
  // A message error has neither a number nor a carried value; both accessors report that as empty
  // or null rather than failing.
  EXPECT_FALSE(error.os_code().has_value());
  EXPECT_EQ(error.carried(), nullptr);
  EXPECT_EQ(IoError::other("x").kind(), IoErrorKind::Other);
  EXPECT_EQ(error.debug(), "IoError { kind: WriteZero, message: \"failed to write whole buffer\" }");
}

// Offers just display(), so CarriedValue falls back to it for both the display and the debug form.
struct StderrBlock {
  std::string text;
  std::string display() const { return "<" + text + ">"; }
};

// Offers both append functions with different texts, which shows that each form picks its own.
struct Appending {
  void append_display(std::string& out) const { out += "shown"; }
  void append_debug(std::string& out) const { out += "Appending"; }
};

TEST(IoError, CarriedErrorShowsItsOwnDisplayAndCanBeTakenBack) {
  const IoError error = IoError::carrying(IoErrorKind::Other, StderrBlock{"boom"});
  EXPECT_EQ(error.display(), "<boom>");
  ASSERT_NE(error.carried_as<StderrBlock>(), nullptr);
  EXPECT_EQ(error.carried_as<StderrBlock>()->text, "boom");
  // Asking for a type other than the stored one gives null, not a conversion.
  EXPECT_EQ(error.carried_as<Appending>(), nullptr);
  // Without an append_debug of its own, the carried value shows its display text "<boom>" here.
  EXPECT_EQ(error.debug(), "IoError { kind: Other, carried: <boom> }");

  const IoError copy = error;  // copies share the carried value
  // Equal pointers prove that the copy shares the carried object instead of cloning it.
  EXPECT_EQ(copy.carried(), error.carried());

  const IoError other = IoError::carrying(IoErrorKind::InvalidData, Appending{});
  EXPECT_EQ(other.display(), "shown");
  // "Appending" rather than "shown" proves that the type's own debug form is preferred over its
  // display.
  EXPECT_EQ(other.debug(), "IoError { kind: InvalidData, carried: Appending }");
}

TEST(IoError, KindNames) {
  EXPECT_EQ(io_error_kind_name(IoErrorKind::BrokenPipe), "BrokenPipe");
  EXPECT_EQ(io_error_kind_name(IoErrorKind::InvalidData), "InvalidData");
  EXPECT_EQ(io_error_kind_name(IoErrorKind::PermissionDenied), "PermissionDenied");
}

}  // namespace
}  // namespace zk::platform
