/*
 * Writes one line to stderr, then aborts, so no destructors run.
 */
#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace zk::platform {

void fatal_internal_error(std::string_view message) {
  // The precision bounds the read: a string_view need not be null-terminated.
  std::fprintf(stderr, "zk: internal error: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace zk::platform
