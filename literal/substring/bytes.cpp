/*
 * Reports a broken invariant on stderr, then aborts, so callers never regain control.
 */
#include "literal/substring/bytes.h"

#include <cstdio>
#include <cstdlib>

namespace zk::literal::memmem {

void fatal_internal_error(const std::string& message) {
  std::fprintf(stderr, "zk: internal error: %s\n", message.c_str());
  std::abort();
}

}  // namespace zk::literal::memmem
