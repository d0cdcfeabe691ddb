// Test support: runs a piece of code with standard error going into a pipe
// and returns what it wrote there. The pipe is read after the code ran, so
// the code may write at most a pipe's capacity (64 KiB on Linux).
#pragma once

#include <unistd.h>

#include <string>

#include "platform/descriptor.h"
#include "platform/file.h"

namespace zk::platform::testing {

template <typename Body>
std::string capture_stderr(Body body) {
  auto pipe = make_pipe();
  if (!pipe.ok()) return "<no pipe: " + pipe.error().display() + ">";
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(pipe.value().write_end, STDERR_FILENO);
  body();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  close_descriptor(pipe.value().write_end);
  std::string out;
  char buffer[4096];
  for (;;) {
    auto n = read_retrying(pipe.value().read_end, buffer);
    if (!n.ok() || n.value() == 0) break;
    out.append(buffer, n.value());
  }
  close_descriptor(pipe.value().read_end);
  return out;
}

}  // namespace zk::platform::testing
