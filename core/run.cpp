// Dispatch of a run, the exit-status rule, the standard-output stream and
// the type listing.
//
// Searches and file listings go to their single-threaded drivers when the
// record's thread count is 1 and to the parallel ones otherwise, searches
// after the no-pattern check, which needs no driver.
#include "core/run.h"

#include <cstdint>
#include <mutex>
#include <string>

#include "cli/messages.h"
#include "cli/trim.h"
#include "core/documents.h"
#include "core/list_files_parallel.h"
#include "core/search_parallel.h"
#include "core/serial.h"
#include "platform/descriptor.h"
#include "platform/fatal.h"
#include "platform/output_lock.h"
#include "printer/color_writer.h"
#include "printer/stdout_stream.h"

namespace zk::core {
namespace {

// Wraps the stream's I/O error in the general error type, so callers can pass it on unchanged. The
// empty callback ignores the sizes it is handed.
platform::Result<void, platform::Error> write_text(printer::StdoutStream& out, std::string_view text) {
  auto written = printer::write_all_to(out, printer::byte_span(text), [](std::size_t) {});
  if (!written.ok()) return platform::make_err(platform::Error::from_io(std::move(written).error()));
  return {};
}

platform::Result<ExitStatus, platform::Error> run_search(const HighLevelArgs& args) {
  // No pattern, or a maximum count of 0: nothing can match, so nothing is
  // walked or printed, not even a summary.
  if (args.patterns.empty() || (args.max_count && *args.max_count == 0)) {
    // The error flag still counts here: an error reported before the run gives status 2 instead of
    // 1, although no driver was started.
    return exit_status(false, args.quiet, cli::errored());
  }
  auto matched = args.threads == 1 ? search_serially(args, args.run_mode.search) : search_parallel(args);
  if (!matched.ok()) return std::move(matched).take_error();
  // The flag is read after the driver has returned, because the search raises it as files fail;
  // read any earlier, those failures would not reach the status.
  return exit_status(matched.value(), args.quiet, cli::errored());
}

platform::Result<ExitStatus, platform::Error> run_listing(const HighLevelArgs& args) {
  auto matched = args.threads == 1 ? list_files_serially(args) : list_files_parallel(args);
  if (!matched.ok()) return std::move(matched).take_error();
  return exit_status(matched.value(), args.quiet, cli::errored());
}

}  // namespace

printer::ColorChoice color_choice_of(ColorMode mode) {
  switch (mode) {
    case ColorMode::Never: return printer::ColorChoice::Never;
    case ColorMode::Auto: return printer::ColorChoice::Auto;
    case ColorMode::Always: return printer::ColorChoice::Always;
    case ColorMode::Ansi: return printer::ColorChoice::Ansi;
  }
  // Reached only by a value outside the enumeration, since each named mode returns from the
  // switch.
  platform::fatal_internal_error("colour mode out of range");
}

ExitStatus exit_status(bool matched, bool quiet, bool errored) {
  // With a match and a reported error, --quiet decides: quiet gives 0, otherwise the next line
  // gives 2. Without a match, quiet changes nothing.
  if (matched && (quiet || !errored)) return 0;
  return errored ? 2 : 1;
}

flags::doc::Pcre2Version pcre2_version_notice() { return flags::doc::render_pcre2_version(); }

printer::StdoutStream HighLevelArgs::build_stdout() const {
  const printer::ColorChoice choice = color_choice_of(color_mode);
  // The terminal matters only in Auto mode; an explicit choice of buffering holds whether or not
  // output goes to a terminal.
  const bool line = buffer_mode == BufferMode::Line || (buffer_mode == BufferMode::Auto && stdout_is_terminal);
  return line ? printer::StdoutStream::line_buffered(choice) : printer::StdoutStream::block_buffered(choice);
}

platform::Result<ExitStatus, platform::Error> list_types(const HighLevelArgs& args) {
  printer::StdoutStream out = args.build_stdout();
  std::string line;
  bool wrote = false;
  for (const ignore::FileTypeDefinition& definition : args.file_types.definitions()) {
    // Overwrites the previous definition's text, so one string serves the whole loop.
    line.assign(definition.name);
    line += ": ";
    // The separator goes before each glob but the first: a name "c" with globs "*.c" and "*.h"
    // gives "c: *.c, *.h".
    for (std::size_t i = 0; i < definition.globs.size(); ++i) {
      if (i != 0) line += ", ";
      line += definition.globs[i];
    }
    line += '\n';
    if (auto written = write_text(out, line); !written.ok()) return std::move(written).take_error();
    wrote = true;
  }
  // The last block must reach the descriptor here: a failure at release
  // would go unreported and a cut-short listing would end with status 0.
  if (auto flushed = out.flush(); !flushed.ok()) {
    return platform::make_err(platform::Error::from_io(std::move(flushed).error()));
  }
  // Unlike searches and listings, this status does not consult the process-wide error flag.
  return wrote ? ExitStatus{0} : ExitStatus{1};
}

platform::Result<void, platform::Error> print_document(std::string_view text) {
  // Copied so that the line end can be appended and both go out in one call. Empty text becomes a
  // lone "\n".
  std::string out(cli::trim_white_space_end(text));
  out += '\n';
  // Held until the function returns, so other writers that take this lock cannot put output in the
  // middle of the text. The write goes straight to the descriptor, which leaves no buffer to
  // flush.
  const std::lock_guard<std::mutex> lock(platform::stdout_lock());
  auto written = platform::write_all_to_descriptor(
      platform::kStdoutDescriptor, {reinterpret_cast<const std::uint8_t*>(out.data()), out.size()});
  if (!written.ok()) return platform::make_err(platform::Error::from_io(std::move(written).error()));
  return {};
}

platform::Result<ExitStatus, platform::Error> run(ParseOutcome outcome) {
  switch (outcome.kind()) {
    case ParseOutcome::Kind::Error: return platform::make_err(std::move(outcome.error()));
    case ParseOutcome::Kind::Special: {
      SpecialText special = special_mode_text(outcome.special());
      auto printed = print_document(special.text);
      // A failed write takes precedence over the special mode's own status, which is returned only
      // once the text is out.
      if (!printed.ok()) return std::move(printed).take_error();
      return special.status;
    }
    case ParseOutcome::Kind::Args: break;
  }
  // Valid only because the switch above has returned for the other two kinds: args() stops the
  // program on them. The reference points into `outcome`, which lives until run returns.
  const HighLevelArgs& args = outcome.args();
  const flags::RunMode& mode = args.mode();
  switch (mode.kind) {
    case flags::RunMode::Kind::Generate: return run_generate(mode.generate);
    case flags::RunMode::Kind::Search: return run_search(args);
    case flags::RunMode::Kind::Files: return run_listing(args);
    case flags::RunMode::Kind::Types: return list_types(args);
  }
  platform::fatal_internal_error("run mode out of range");
}

}  // namespace zk::core
