// Fuzzes the file-type builder and matcher: the lines before the first NUL
// drive the builder ("a" --type-add, "s" select, "n" negate, "c" clear,
// "d" the built-in table once; the rest of the line is the value), and each
// NUL-separated piece after it is a path matched as a file and as a
// directory. Nothing may crash, and every verdict must agree with the
// choices: directories are never decided, a Whitelist names a selected
// type, and no verdict but None comes without a selection or a match.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ignore/file_types.h"
#include "platform/fatal.h"

namespace {

using zk::ignore::FileTypeMatcher;
using zk::ignore::FileTypeMatcherBuilder;
using zk::ignore::TypeChoice;
using zk::ignore::TypeVerdict;

void check(bool condition, const char* what) {
  if (!condition) zk::platform::fatal_internal_error(what);
}

// The piece of `rest` before the first `sep`, removed from `rest`.
std::string_view next_piece(std::string_view& rest, char sep) {
  const std::size_t end = rest.find(sep);
  const std::string_view piece = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view commands = next_piece(input, '\0');

  FileTypeMatcherBuilder builder;
  bool defaults = false;
  while (!commands.empty()) {
    const std::string_view line = next_piece(commands, '\n');
    if (line.empty()) continue;
    const std::string_view value = line.substr(1);
    switch (line.front()) {
      case 'a': (void)builder.add_definition(value); break;
      case 's': builder.select(value); break;
      case 'n': builder.negate(value); break;
      case 'c': builder.clear(value); break;
      case 'd':
        if (!defaults) builder.add_defaults();
        defaults = true;
        break;
      default: break;
    }
  }
  const auto definitions = builder.definitions();
  for (std::size_t i = 0; i + 1 < definitions.size(); ++i) {
    check(definitions[i].name < definitions[i + 1].name, "definitions not sorted by name");
  }
  zk::platform::Result<FileTypeMatcher, zk::ignore::IgnoreError> built = builder.build();
  if (!built.ok()) return 0;
  const FileTypeMatcher& matcher = built.value();
  check(matcher.definitions() == definitions, "matcher lists other definitions");

  while (!input.empty()) {
    const std::string_view path = next_piece(input, '\0');
    check(matcher.matched(path, true).is_none(), "a directory was decided");
    const TypeVerdict verdict = matcher.matched(path, false);
    if (verdict.is_none()) {
      check(verdict.decider() == nullptr, "None names a type");
      continue;
    }
    if (verdict.decider() == nullptr) {
      check(verdict.is_ignore() && matcher.any_select(), "an undecided file was not ignored under a selection");
      continue;
    }
    bool chosen = false;
    const TypeChoice::Kind kind = verdict.is_whitelist() ? TypeChoice::Kind::Select : TypeChoice::Kind::Negate;
    for (const TypeChoice& choice : builder.choices()) {
      chosen = chosen || (choice.kind == kind && choice.name == verdict.decider()->name);
    }
    check(chosen, "the deciding type was not chosen that way");
  }
  return 0;
}
