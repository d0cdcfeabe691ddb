// The run: turns a parse outcome into an exit status or an error.
//
// An error outcome comes back as the error, untouched. A special mode prints
// its one text on standard output, trailing white space removed and one
// "\n" added, in a single write under the standard-output lock, and gives
// its status; nothing else is built. Otherwise the record's run mode
// decides: a search (nothing at all when there is no pattern or the
// maximum count is 0), a file listing, the type listing or a generated
// document. Searches and listings end with the exit-status rule, which reads
// the process-wide error flag once they have finished.
#pragma once

#include <string_view>

#include "core/flags/doc/version.h"
#include "core/high_args.h"
#include "core/parse_outcome.h"
#include "platform/error.h"
#include "platform/result.h"
#include "printer/color.h"

namespace zk::core {

// The process exit status: 0 match, 1 no match, 2 error.
using ExitStatus = unsigned;

// Runs what `outcome` asks for; called once by program entry. A failed write
// of a special text or of the type listing is the error (main turns a
// broken pipe into a quiet status 0).
platform::Result<ExitStatus, platform::Error> run(ParseOutcome outcome);

// The status of a finished search or listing: 0 when something matched and
// either --quiet was given or no error was reported; 2 when an error was
// reported; 1 otherwise.
ExitStatus exit_status(bool matched, bool quiet, bool errored);

// The colour choice of the output writers for a record's colour mode.
printer::ColorChoice color_choice_of(ColorMode mode);

// Writes one line per file-type definition of `args` (in the record's
// order): the name, ": " and the globs joined by ", ". Flushes at the end;
// any failed write or flush is the error. 0 when a line was written, 1 when
// there was no definition.
platform::Result<ExitStatus, platform::Error> list_types(const HighLevelArgs& args);

// The text --pcre2-version prints and whether PCRE2 is available (never in
// this build).
flags::doc::Pcre2Version pcre2_version_notice();

// Writes `text` without its trailing white space, then "\n", to standard
// output in one write; a failed write is the error.
platform::Result<void, platform::Error> print_document(std::string_view text);

}  // namespace zk::core
