// The documents the program prints instead of searching: the texts of the
// special modes and the --generate kinds. The short version and the PCRE2
// notice exist; the help texts, the long version, the manual page and the
// completion scripts are not built yet, and asking for one fails saying so.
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

// The text `mode` prints, or why it cannot be printed yet.
platform::Result<SpecialText, platform::Error> special_mode_text(flags::SpecialMode mode);

// Prints the document `mode` names and returns the exit status; a failed
// write, or a document not built yet, is the error.
platform::Result<unsigned, platform::Error> run_generate(flags::GenerateMode mode);

}  // namespace zk::core
