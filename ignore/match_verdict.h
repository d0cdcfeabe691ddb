// The answer of every selection matcher: nothing decided, ignore the entry,
// or include it explicitly, with a pointer to what decided.
//
// Callers act on the code alone; the pointer only names the deciding rule,
// glob or type, and lives as long as the matcher that answered.
#pragma once

#include <cstdint>

namespace zk::ignore {

template <class Decider>
class MatchVerdict {
 public:
  enum class Code : std::uint8_t { None, Ignore, Whitelist };

  static MatchVerdict none() { return MatchVerdict(Code::None, nullptr); }
  static MatchVerdict ignore(const Decider* decider) { return MatchVerdict(Code::Ignore, decider); }
  static MatchVerdict whitelist(const Decider* decider) { return MatchVerdict(Code::Whitelist, decider); }

  Code code() const { return code_; }
  bool is_none() const { return code_ == Code::None; }
  bool is_ignore() const { return code_ == Code::Ignore; }
  bool is_whitelist() const { return code_ == Code::Whitelist; }
  // What decided; null for None and for a verdict no single rule made.
  const Decider* decider() const { return decider_; }

  // Ignore and Whitelist swapped, the decider kept; None stays None.
  MatchVerdict inverted() const {
    switch (code_) {
      case Code::Ignore: return whitelist(decider_);
      case Code::Whitelist: return ignore(decider_);
      case Code::None: break;
    }
    return *this;
  }

 private:
  MatchVerdict(Code code, const Decider* decider) : code_(code), decider_(decider) {}

  Code code_;
  const Decider* decider_;
};

}  // namespace zk::ignore
