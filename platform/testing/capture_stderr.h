// Test support: runs a piece of code with standard error (or standard
// output) going into a pipe and returns what it wrote there. The pipe is
// read after the code ran, so the code may write at most a pipe's capacity
// (64 KiB on Linux).
#pragma once

#include <unistd.h>

#include <string>
#include <utility>

#include "platform/descriptor.h"
#include "platform/file.h"

namespace zk::platform::testing {

// What `body` wrote to the descriptor `target` while it ran.
template <typename Body>
std::string capture_descriptor(int target, Body body) {
  auto pipe = make_pipe();
  if (!pipe.ok()) return "<no pipe: " + pipe.error().display() + ">";
  const int saved = ::dup(target);
  ::dup2(pipe.value().write_end, target);
  body();
  ::dup2(saved, target);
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

// What `body` wrote to standard error.
template <typename Body>
std::string capture_stderr(Body body) {
  return capture_descriptor(STDERR_FILENO, std::move(body));
}

// What `body` wrote to standard output (through the descriptor; the C
// library's buffered stream is not flushed).
template <typename Body>
std::string capture_stdout(Body body) {
  return capture_descriptor(STDOUT_FILENO, std::move(body));
}

}  // namespace zk::platform::testing
