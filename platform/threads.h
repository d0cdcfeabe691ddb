// Scoped threads and sleeping.
//
// `ScopedThreads` starts threads that all end before it does: they are
// joined in the order they were started, by `join_all` or by the destructor.
// A thread that the system cannot start is reported as a failed `spawn`, not
// as an exception, so a caller can hand its work to the threads that did
// start.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace zk::platform {

// A group of threads joined before the group goes. Used by one thread.
class ScopedThreads {
 public:
  ScopedThreads() = default;
  ScopedThreads(const ScopedThreads&) = delete;
  ScopedThreads& operator=(const ScopedThreads&) = delete;
  ~ScopedThreads() { join_all(); }

  // Starts a thread running `body`; false when the system could not start
  // it (then `body` never runs).
  bool spawn(std::function<void()> body);
  // Waits for every thread started so far, in the order they were started.
  void join_all();
  // How many threads were started and not yet joined.
  std::size_t running() const { return threads_.size(); }

 private:
  std::vector<std::thread> threads_;
};

// Puts the calling thread to sleep for `milliseconds`.
void sleep_milliseconds(std::uint32_t milliseconds);

}  // namespace zk::platform
