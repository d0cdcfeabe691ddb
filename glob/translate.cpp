// Translation of glob tokens into regex text, and the tokens' debug form.
//
// The regex works on bytes ("(?-u)"): every byte of a literal or class
// character is written alone, a byte from 0x80 as \x and two lower-case
// hexadecimal digits, any other through the regex syntax's meta-character
// escaping. Both walks over the token tree keep their place on an explicit
// stack, one frame per open alternation.
#include <string>

#include "glob/pattern.h"
#include "regex/syntax/unicode/escape.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::glob {

namespace {

// "\\x" and two lower-case hexadecimal digits.
void append_hex_byte(std::uint8_t byte, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

void append_escaped_byte(std::uint8_t byte, std::string& out) {
  if (byte >= 0x80) {
    append_hex_byte(byte, out);
    return;
  }
  const char c = static_cast<char>(byte);
  regex::syntax::unicode::escape_into(std::string_view(&c, 1), out);
}

void append_escaped_char(char32_t c, std::string& out) {
  std::string bytes;
  append_glob_char(c, bytes);
  for (const char b : bytes) append_escaped_byte(static_cast<std::uint8_t>(b), out);
}

void append_token(const GlobToken& token, const GlobParseOptions& options, std::string& out) {
  switch (token.kind) {
    case GlobTokenKind::Literal: append_escaped_char(token.ch, out); return;
    case GlobTokenKind::AnyChar: out += options.literal_separator ? "[^/]" : "."; return;
    case GlobTokenKind::AnyRun: out += options.literal_separator ? "[^/]*" : ".*"; return;
    case GlobTokenKind::LeadingAnyDirs: out += "(?:/?|.*/)"; return;
    case GlobTokenKind::TrailingAnyDirs: out += "/.*"; return;
    case GlobTokenKind::InnerAnyDirs: out += "(?:/|/.*/)"; return;
    case GlobTokenKind::CharClass:
      out += '[';
      if (token.negated) out += '^';
      for (const CharRange& range : token.ranges) {
        append_escaped_char(range.start, out);
        if (range.start != range.end) {
          out += '-';
          append_escaped_char(range.end, out);
        }
      }
      out += ']';
      return;
    case GlobTokenKind::Alternation: return;  // handled by the walk
  }
}

// One token list being translated: the list, the next token, and the text
// written for it so far. For a branch, also its alternation, the branch's
// number and the retained branch texts joined so far.
struct TranslateFrame {
  const GlobTokens* tokens;
  std::size_t next = 0;
  std::string text;
  const GlobToken* alternation = nullptr;
  std::size_t branch = 0;
  std::string joined;
  std::size_t retained = 0;
};

// The tokens' text without framing.
std::string translate_body(const GlobTokens& tokens, const GlobParseOptions& options) {
  std::vector<TranslateFrame> stack;
  stack.push_back(TranslateFrame{&tokens, 0, {}, nullptr, 0, {}, 0});
  while (true) {
    TranslateFrame& frame = stack.back();
    if (frame.next < frame.tokens->size()) {
      const GlobToken& token = (*frame.tokens)[frame.next++];
      if (token.kind != GlobTokenKind::Alternation) {
        append_token(token, options, frame.text);
      } else if (!token.branches.empty()) {
        stack.push_back(TranslateFrame{&token.branches[0], 0, {}, &token, 0, {}, 0});  // `frame` is stale now
      }
      continue;
    }
    if (frame.alternation == nullptr) return std::move(frame.text);
    if (!frame.text.empty() || options.empty_alternates) {
      if (frame.retained++ > 0) frame.joined += '|';
      frame.joined += frame.text;
    }
    if (++frame.branch < frame.alternation->branches.size()) {
      frame.tokens = &frame.alternation->branches[frame.branch];
      frame.next = 0;
      frame.text.clear();
      continue;
    }
    std::string piece;
    if (frame.retained > 0) piece = "(?:" + frame.joined + ")";
    stack.pop_back();
    stack.back().text += piece;
  }
}

void append_char_debug(char32_t c, std::string& out) {
  out += '\'';
  if (is_raw_byte(c)) {
    append_hex_byte(static_cast<std::uint8_t>(c - kRawByteBase), out);
  } else {
    append_glob_char(c, out);
  }
  out += '\'';
}

}  // namespace

void append_glob_char(char32_t c, std::string& out) {
  if (is_raw_byte(c)) {
    out += static_cast<char>(c - kRawByteBase);
    return;
  }
  std::uint8_t bytes[4];
  const std::size_t len = regex::syntax::utf8::encode_utf8(c, bytes);
  out.append(reinterpret_cast<const char*>(bytes), len);
}

std::string translate_tokens(const GlobTokens& tokens, const GlobParseOptions& options) {
  std::string out = "(?-u)";
  if (options.case_insensitive) out += "(?i)";
  out += '^';
  if (tokens.size() == 1 && tokens[0].kind == GlobTokenKind::LeadingAnyDirs) {
    out += ".*";
  } else {
    out += translate_body(tokens, options);
  }
  out += '$';
  return out;
}

void append_tokens_debug(const GlobTokens& tokens, std::string& out) {
  // Each frame: a list, the next token, and its alternation (null for the
  // top list) with the branch's number.
  struct Frame {
    const GlobTokens* tokens;
    std::size_t next;
    const GlobToken* alternation;
    std::size_t branch;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{&tokens, 0, nullptr, 0});
  out += '[';
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next < frame.tokens->size()) {
      const GlobToken& token = (*frame.tokens)[frame.next];
      if (frame.next++ > 0) out += ", ";
      switch (token.kind) {
        case GlobTokenKind::Literal:
          out += "Literal(";
          append_char_debug(token.ch, out);
          out += ')';
          break;
        case GlobTokenKind::AnyChar: out += "AnyChar"; break;
        case GlobTokenKind::AnyRun: out += "AnyRun"; break;
        case GlobTokenKind::LeadingAnyDirs: out += "LeadingAnyDirs"; break;
        case GlobTokenKind::TrailingAnyDirs: out += "TrailingAnyDirs"; break;
        case GlobTokenKind::InnerAnyDirs: out += "InnerAnyDirs"; break;
        case GlobTokenKind::CharClass:
          out += token.negated ? "CharClass(![" : "CharClass([";
          for (std::size_t i = 0; i < token.ranges.size(); ++i) {
            if (i > 0) out += ", ";
            append_char_debug(token.ranges[i].start, out);
            if (token.ranges[i].start != token.ranges[i].end) {
              out += '-';
              append_char_debug(token.ranges[i].end, out);
            }
          }
          out += "])";
          break;
        case GlobTokenKind::Alternation:
          if (token.branches.empty()) {
            out += "Alternation([])";
          } else {
            out += "Alternation([[";
            stack.push_back(Frame{&token.branches[0], 0, &token, 0});
          }
          break;
      }
      continue;
    }
    if (frame.alternation == nullptr) {
      out += ']';
      stack.pop_back();
      continue;
    }
    out += ']';
    if (++frame.branch < frame.alternation->branches.size()) {
      out += ", [";
      frame.tokens = &frame.alternation->branches[frame.branch];
      frame.next = 0;
      continue;
    }
    out += "])";
    stack.pop_back();
  }
}

std::string tokens_debug(const GlobTokens& tokens) {
  std::string out;
  append_tokens_debug(tokens, out);
  return out;
}

}  // namespace zk::glob
