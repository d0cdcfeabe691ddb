/*
 * Builds the escaped text of one byte by running the shared appender on an empty string.
 */
#include "regex/util/escape.h"

namespace zk::regex::util {

std::string debug_escaped_byte(std::uint8_t byte) {
  std::string out;
  append_escaped_byte(out, byte);
  return out;
}

}  // namespace zk::regex::util
