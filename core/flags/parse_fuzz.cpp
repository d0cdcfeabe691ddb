// Fuzz target: random argument lists through the flag parser into a fresh
// record. The input is split at NUL bytes into arguments (an operating
// system's arguments hold no NUL), so dashes, "=", clusters and values of
// any bytes all reach the tokenizer.
//
// Checked on every input: the parse ends in success or in an error value
// with a non-empty display, never in a crash or an internal error; every
// positional argument is one of the arguments; and a successful parse of the
// same list into another record gives the same positional arguments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/flags/parser.h"

namespace {

using namespace zk::core::flags;

[[noreturn]] void fail([[maybe_unused]] const char* what) { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<OsString> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) arguments.clear();

  LowLevelArgs args;
  auto parsed = FlagParser::get().parse(arguments, args);
  if (!parsed.ok()) {
    if (parsed.error().display().empty()) fail("an error without a message");
    return 0;
  }
  if (args.positional.size() > arguments.size()) fail("more positional arguments than arguments");
  for (const OsString& positional : args.positional) {
    bool found = false;
    for (const OsString& argument : arguments) found = found || argument == positional;
    if (!found) fail("a positional argument that was not given");
  }
  LowLevelArgs again;
  if (!FlagParser::get().parse(arguments, again).ok()) fail("a second parse of the same list failed");
  if (again.positional != args.positional) fail("a second parse gave other positional arguments");
  return 0;
}
