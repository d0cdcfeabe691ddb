// The command-line tokenizer: splits an argument list into short flags,
// long flags and values, and hands out a flag's value on request.
//
// Splitting rules:
// - "--name" is a long flag; "--name=text" attaches "text" as its pending
//   value.
// - "-abc" is a cluster of short flags, one per character (a byte that is
//   not valid UTF-8 comes out as U+FFFD). When a short flag asks for its
//   value, the rest of the cluster is the value (a leading "=" dropped), or
//   at the end of the cluster the next argument. A short flag directly
//   followed by "=" has the text after it attached as its pending value.
// - "--" alone is consumed and makes every later argument a value; "-" alone
//   and any argument not starting with "-" are values.
// - `value` returns the pending value, else the next argument whole, however
//   it starts; with none left it fails with "missing argument for option
//   '{}'" naming the flag with its dashes.
// - A pending value nobody asked for makes the following `next` fail with
//   "unexpected argument for option '{}': {}", the value double-quoted with
//   escapes.
// The tokenizer only reads the list it was made over; it never copies it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "core/flags/flag_value.h"
#include "platform/error.h"
#include "platform/result.h"

namespace zk::core::flags {

struct ArgToken {
  enum class Kind : std::uint8_t { Short, Long, Value, End };
  Kind kind = Kind::End;
  char32_t short_name = 0;  // Short: the character
  std::string long_name;    // Long: the name without "--"
  OsString value;           // Value: the argument

  bool operator==(const ArgToken&) const = default;
};

class ArgTokenizer {
 public:
  // A tokenizer over `args`, which must outlive it.
  explicit ArgTokenizer(std::span<const OsString> args) : args_(args) {}

  // The next token, or the unexpected-argument error.
  platform::Result<ArgToken, platform::Error> next();

  // The value of the flag just yielded, or the missing-argument error.
  platform::Result<OsString, platform::Error> value();

 private:
  std::span<const OsString> args_;
  std::size_t next_arg_ = 0;
  bool only_values_ = false;
  // The short-flag cluster being read: the argument and the offset of its
  // next character; none when `cluster_` is null.
  const OsString* cluster_ = nullptr;
  std::size_t cluster_pos_ = 0;
  std::optional<OsString> pending_;
  std::string last_flag_;  // the flag just yielded, with its dashes
};

// The double-quoted form of `value` in messages: quotes, backslashes and
// control characters escaped, bytes that are not UTF-8 as \xHH.
std::string quote_os_string(const OsString& value);

}  // namespace zk::core::flags
