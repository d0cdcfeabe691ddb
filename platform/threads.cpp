// Scoped threads over std::thread; its start failure (an exception) becomes
// a false answer here, the one place that catches it.
#include "platform/threads.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace zk::platform {

bool ScopedThreads::spawn(std::function<void()> body) {
  try {
    threads_.emplace_back(std::move(body));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void ScopedThreads::join_all() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void sleep_milliseconds(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zk::platform
