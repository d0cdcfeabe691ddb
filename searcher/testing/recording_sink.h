// A test sink that records every call and answers from a script.
//
// Each call (begin, matched, context, context_break, binary_data, finish) is
// recorded as one text line and counted from 0; the script can make the
// call with a given index answer stop or an error ("scripted error at call
// k"). A stop from finish means nothing. The texts are
//   "begin", "matched <line|-> @<offset> <bytes>",
//   "context <Kind> <line|-> @<offset> <bytes>", "break",
//   "binary <offset>", "finish <bytes searched> <binary offset|->",
// with bytes escaped (\n, \r, \0, \xNN for other control and high bytes).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"
#include "platform/result.h"
#include "searcher/line_searcher.h"
#include "searcher/sink.h"

namespace zk::searcher::testing {

// Bytes as printable text: \n, \r, \0, \\ and \xNN for other unprintables.
inline std::string escape_bytes(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\0') {
      out += "\\0";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (u < 0x20 || u >= 0x7f) {
      out += "\\x";
      out += digits[u >> 4];
      out += digits[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

class RecordingSink {
 public:
  enum class Answer : std::uint8_t { Stop, Error };

  // The call with index `call` (0 = begin) answers `answer`.
  RecordingSink& answer_at(std::size_t call, Answer answer) {
    script_[call] = answer;
    return *this;
  }

  // The calls so far, one text each.
  const std::vector<std::string>& calls() const { return calls_; }
  // Every call as one text, each followed by a newline.
  std::string transcript() const {
    std::string out;
    for (const std::string& call : calls_) out += call + "\n";
    return out;
  }
  SinkAnswer begin(const LineSearcher&) { return record("begin"); }
  SinkAnswer matched(const LineSearcher&, const MatchedLines& lines) {
    if (lines.bytes != lines.buffer.substr(lines.range_start, lines.range_end - lines.range_start)) {
      return record("matched: bytes differ from the buffer's range");
    }
    return record("matched " + number(lines.line_number) + " @" + std::to_string(lines.absolute_byte_offset) + " " +
                  escape_bytes(lines.bytes));
  }
  SinkAnswer context(const LineSearcher&, const ContextLines& lines) {
    return record("context " + std::string(context_kind_name(lines.kind)) + " " + number(lines.line_number) + " @" +
                  std::to_string(lines.absolute_byte_offset) + " " + escape_bytes(lines.bytes));
  }
  SinkAnswer context_break(const LineSearcher&) { return record("break"); }
  SinkAnswer binary_data(const LineSearcher&, std::uint64_t offset) {
    return record("binary " + std::to_string(offset));
  }
  platform::Result<void, platform::IoError> finish(const LineSearcher&, const SearchFinish& finish) {
    SinkAnswer answer = record("finish " + std::to_string(finish.byte_count) + " " + number(finish.binary_byte_offset));
    if (!answer.ok()) return std::move(answer).take_error();
    return {};
  }

 private:
  static std::string number(std::optional<std::uint64_t> value) { return value ? std::to_string(*value) : "-"; }

  SinkAnswer record(std::string text) {
    const std::size_t index = calls_.size();
    calls_.push_back(std::move(text));
    const auto scripted = script_.find(index);
    if (scripted == script_.end()) return true;
    if (scripted->second == Answer::Stop) return false;
    return platform::make_err(platform::IoError::other("scripted error at call " + std::to_string(index)));
  }

  std::map<std::size_t, Answer> script_;
  std::vector<std::string> calls_;
};

static_assert(SearchSink<RecordingSink>);

// For fuzz targets: prints both lists of calls and aborts when `got`
// differs from `expected`.
inline void abort_unless_same_calls(const std::vector<std::string>& expected, const std::vector<std::string>& got,
                                    const char* what) {
  if (got == expected) return;
  std::fprintf(stderr, "%s differs from the reference\nexpected:\n", what);
  for (const std::string& call : expected) std::fprintf(stderr, "  %s\n", call.c_str());
  std::fprintf(stderr, "got:\n");
  for (const std::string& call : got) std::fprintf(stderr, "  %s\n", call.c_str());
  std::abort();
}

}  // namespace zk::searcher::testing
