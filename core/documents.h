// The documents the program prints instead of searching: the texts of the
// special modes (help, version, PCRE2 notice) and the --generate kinds
// (manual page and the four completion scripts).
#pragma once

#include <string>

#include "core/flags/low_args.h"
#include "platform/error.h"
#include "platform/result.h"

namespace zk::core {

// The text of a special mode and the exit status that goes with it.
struct SpecialText {
  std::string text;
  unsigned status;
};

// The text `mode` prints: 0 with it, 1 for the PCRE2 notice, since PCRE2 is
// not available.
SpecialText special_mode_text(flags::SpecialMode mode);

// The text of the --generate kind `mode`.
std::string generated_text(flags::GenerateMode mode);

// Prints the document `mode` names and returns the exit status 0; a failed
// write is the error.
platform::Result<unsigned, platform::Error> run_generate(flags::GenerateMode mode);

}  // namespace zk::core
