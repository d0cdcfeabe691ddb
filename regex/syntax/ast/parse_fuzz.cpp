// Fuzz target: parses arbitrary bytes as a pattern, walks the tree and
// releases it. The first byte chooses the parser options; the rest is the
// pattern, which must be valid UTF-8 to reach the parser at all.
//
// Checked on every input: no crash, no hang, every span on character
// boundaries of the pattern with the line and column of its offset, comments
// recorded once and in order, and errors that carry the pattern they came
// from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/walk.h"

namespace {

using namespace zk::regex::syntax::ast;

// Stops with a crash that the fuzzer reports; `what` names the broken check
// for whoever reads the source at the trapping line.
[[noreturn]] void fail([[maybe_unused]] const char* what) { __builtin_trap(); }

// The position of every character boundary of a pattern (and of its end),
// counted independently of the parser; other offsets hold no position.
class Positions {
 public:
  explicit Positions(std::string_view text) : at_(text.size() + 1) {
    Position position;
    std::size_t i = 0;
    while (i < text.size()) {
      at_[i] = position;
      const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(text[i]));
      if (text[i] == '\n') {
        ++position.line;
        position.column = 1;
      } else {
        ++position.column;
      }
      i += length;
      position.offset = i;
    }
    at_[text.size()] = position;
  }

  const Position& end() const { return *at_.back(); }

  // Whether `position` lies on a character boundary and carries that
  // boundary's line and column.
  bool matches(const Position& position) const {
    return position.offset < at_.size() && at_[position.offset] && *at_[position.offset] == position;
  }

 private:
  std::vector<std::optional<Position>> at_;
};

void check_span(const Span& span, const Positions& positions) {
  if (span.start.offset > span.end.offset) fail("span ends before it starts");
  if (!positions.matches(span.start) || !positions.matches(span.end)) fail("span position not in the pattern");
}

// Counts nodes and checks every span it sees.
struct SpanChecker {
  using Output = std::size_t;
  using Error = int;
  const Positions* positions;
  std::size_t nodes = 0;

  zk::platform::Result<void, int> before_node(const Ast& node) {
    check_span(node.span(), *positions);
    ++nodes;
    return {};
  }
  zk::platform::Result<void, int> after_node(const Ast&) { return {}; }
  zk::platform::Result<void, int> between_alternatives() { return {}; }
  zk::platform::Result<void, int> before_class_item(const AstClassItem& item) {
    check_span(item.span(), *positions);
    return {};
  }
  zk::platform::Result<void, int> after_class_item(const AstClassItem&) { return {}; }
  zk::platform::Result<void, int> before_class_op(const AstClassSetOp& op) {
    check_span(op.span, *positions);
    return {};
  }
  zk::platform::Result<void, int> between_class_operands(const AstClassSetOp&) { return {}; }
  zk::platform::Result<void, int> after_class_op(const AstClassSetOp&) { return {}; }
  zk::platform::Result<std::size_t, int> finish_traversal() && { return nodes; }
};

}  // namespace

// Adds the meta-character dictionary unless one was given on the command line.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
#ifdef ZK_FUZZ_DICTIONARY
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-dict=", 6) == 0) return 0;
  }
  static std::string flag = std::string("-dict=") + ZK_FUZZ_DICTIONARY;
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.push_back(flag.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();
#else
  (void)argc;
  (void)argv;
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto pattern = PatternText::from_utf8(bytes);
  if (!pattern) return 0;

  Parser parser;
  parser.octal = (options & 1) != 0;
  parser.ignore_whitespace = (options & 2) != 0;
  parser.empty_min_allowed = (options & 4) != 0;
  // Mostly the usual limit; sometimes none, so that deep trees are built,
  // walked and released.
  parser.nest_limit = (options & 8) != 0 ? UINT32_MAX : 250;
  auto parsed = parser.parse_keeping_comments(*pattern);
  const Positions positions(bytes);
  if (!parsed.ok()) {
    const AstError& error = parsed.error();
    if (error.pattern != bytes) fail("error without its pattern");
    check_span(error.span, positions);
    if (const auto original = error.auxiliary_span()) check_span(*original, positions);
    if (error.kind.text().empty()) fail("error without text");
    return 0;
  }
  // Comments are each recorded once, in text order.
  std::uint64_t comments_end = 0;
  for (const AstComment& comment : parsed.value().comments) {
    check_span(comment.span, positions);
    if (comment.span.start.offset < comments_end) fail("comments overlap or out of order");
    comments_end = comment.span.end.offset;
  }
  // A root sequence, alternation or empty node spans the whole pattern, and
  // its end position counts the pattern's lines and characters.
  const Ast& root = parsed.value().ast;
  if (root.kind() == AstKind::Concat || root.kind() == AstKind::Alternation || root.kind() == AstKind::Empty) {
    const Span span = root.span();
    if (span.start != Position{} || span.end != positions.end()) fail("root span is not the pattern");
  }
  auto walked = walk_ast(parsed.value().ast, SpanChecker{&positions});
  if (!walked.ok() || walked.value() == 0) fail("walk did not visit the root");
  return 0;
}
