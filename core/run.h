// The run: turns a parse outcome into an exit status or an error.
//
// An error outcome comes back as the error. A special mode prints its one
// text on standard output, trailing white space removed and one "\n" added,
// in a single write under the standard-output lock, and gives 0 (1 for the
// PCRE2 notice, since PCRE2 is not available); nothing else is built. The
// Generate mode prints the chosen document. Searching, listing files and
// listing types are not built yet and fail saying so.
#pragma once

#include <string_view>

#include "core/parse_outcome.h"
#include "platform/error.h"
#include "platform/result.h"

namespace zk::core {

// The process exit status: 0 match, 1 no match, 2 error.
using ExitStatus = unsigned;

platform::Result<ExitStatus, platform::Error> run(ParseOutcome outcome);

// Writes `text` without its trailing white space, then "\n", to standard
// output in one write; a failed write is the error.
platform::Result<void, platform::Error> print_document(std::string_view text);

}  // namespace zk::core
