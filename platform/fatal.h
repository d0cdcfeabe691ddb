// The stop for broken internal invariants and caller misuse: no input can
// reach it. It prints "zk: internal error: " and the failed condition to
// standard error and aborts.
#pragma once

#include <string_view>

namespace zk::platform {

[[noreturn]] void fatal_internal_error(std::string_view message);

}  // namespace zk::platform
