// The locks live in functions so that they exist before any static
// initialiser could write.
#include "platform/output_lock.h"

namespace zk::platform {

std::mutex& stdout_lock() {
  static std::mutex lock;
  return lock;
}

std::mutex& stderr_lock() {
  static std::mutex lock;
  return lock;
}

std::mutex& stdin_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace zk::platform
