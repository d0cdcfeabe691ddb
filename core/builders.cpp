// The record's builders of the line searcher, the printers and the search
// worker. Each setting comes from one field of the record; none of these
// changes the record, and only the worker's preprocessor lookup can fail.
#include <utility>

#include "core/high_args.h"
#include "core/search_worker.h"
#include "printer/json_printer.h"
#include "printer/standard.h"
#include "printer/summary.h"
#include "regexmatcher/matcher.h"

namespace zk::core {
namespace {

// Both build_printer overloads end here, so a standard output stream and an in-memory buffer get
// the same settings. The writer is taken by value and moved into exactly one printer, since each
// path returns right after the move.
template <printer::ColorWriter W>
PrinterChoice<W> printer_for(const HighLevelArgs& args, SearchMode mode, W writer) {
  // The lambda holds `writer` by reference and moves it out, so it may run once per call of
  // printer_for; each use is therefore a return statement. The field separator is the literal ":"
  // and not the record's field match separator: with `-c -H --field-match-separator=@`, a file
  // with two matching lines prints as `f:2`. Statistics are passed only as an on/off flag, taken
  // from whether the record holds any.
  const auto summary = [&](printer::SummaryKind kind) {
    printer::SummaryPrinterBuilder builder;
    builder.set_colors(args.colors)
        .set_exclude_zero(!args.include_zero)
        .set_hyperlink(args.hyperlink_settings)
        .set_kind(kind)
        .set_max_count(args.max_count)
        .set_with_filename(args.with_filename)
        .set_path_terminator(args.path_terminator)
        .set_field_separator(":")
        .set_path_separator(args.path_separator)
        .set_stats(args.stats.has_value());
    return PrinterChoice<W>(builder.build(std::move(writer)));
  };
  // Quiet wins over every mode, JSON included.
  if (args.quiet) return summary(printer::SummaryKind::Quiet);
  // There is no default case: each mode returns its own printer, and a new mode needs its own case
  // or it ends in the fatal error below.
  switch (mode) {
    case SearchMode::Standard: {
      printer::StandardPrinterBuilder builder;
      builder.set_colors(args.colors)
          .set_byte_offset(args.byte_offset)
          .set_column(args.column)
          .set_heading(args.heading)
          .set_hyperlink(args.hyperlink_settings)
          .set_max_columns_preview(args.max_columns_preview)
          .set_max_columns(args.max_columns)
          .set_max_count(args.max_count)
          .set_only_matching(args.only_matching)
          .set_with_filename(args.with_filename)
          .set_path_terminator(args.path_terminator)
          .set_line_per_match(args.vimgrep)
          .set_first_line_only_per_match(true)
          .set_replacement(args.replacement)
          .set_context_separator(args.context_separator)
          .set_field_context_separator(args.field_context_separator)
          .set_field_match_separator(args.field_match_separator)
          .set_path_separator(args.path_separator)
          .set_stats(args.stats.has_value())
          .set_trim(args.trim);
      // With several threads the print-buffer writer puts the separator
      // between files instead.
      if (args.threads == 1) builder.set_search_separator(args.file_separator);
      return PrinterChoice<W>(builder.build(std::move(writer)));
    }
    case SearchMode::FilesWithMatches: return summary(printer::SummaryKind::PathWithMatch);
    case SearchMode::FilesWithoutMatch: return summary(printer::SummaryKind::PathWithoutMatch);
    case SearchMode::Count: return summary(printer::SummaryKind::Count);
    case SearchMode::CountMatches: return summary(printer::SummaryKind::CountMatches);
    // Only the match limit is read from the record here. Colours, headings, separators and
    // trimming have no effect on JSON output.
    case SearchMode::JSON: {
      printer::JsonPrinterBuilder builder;
      builder.set_max_count(args.max_count).set_indented(false).set_begin_on_start(false);
      return PrinterChoice<W>(builder.build(std::move(writer)));
    }
  }
  // Reached only if `mode` holds a value outside the enumerators; there is no printer to return
  // for it, so the process stops.
  platform::fatal_internal_error("search mode out of range");
}

// The matcher, searcher and printer are taken by value and handed to the worker in the last step.
// When the preprocessor lookup fails they are destroyed with this call, so a caller that wants to
// try again must build them anew.
template <printer::ColorWriter W>
platform::Result<SearchWorker<W>, platform::Error> worker_for(const HighLevelArgs& args,
                                                              regexmatcher::RegexBackedMatcher matcher,
                                                              searcher::LineSearcher searcher,
                                                              PrinterChoice<W> printer) {
  SearchWorkerBuilder builder;
  // This is the one step that can fail, so it comes first. It is also called when the record names
  // no preprocessor, which succeeds and leaves the worker without one. The lookup's error is
  // turned into an I/O error and then into the general one, keeping a message such as
  // "zk-no-such-preprocessor: could not find executable in PATH".
  if (auto set = builder.set_preprocessor(args.preprocessor); !set.ok()) {
    return platform::make_err(platform::Error::from_io(std::move(std::move(set).take_error().error).into_io_error()));
  }
  builder.set_preprocessor_globs(args.preprocessor_globs)
      .set_search_zip(args.search_zip)
      .set_binary_implicit(args.binary_implicit)
      .set_binary_explicit(args.binary_explicit)
      .set_own_output(ignore::FileIdentity::of_stdout());
  return builder.build(std::move(matcher), std::move(searcher), std::move(printer));
}

}  // namespace

searcher::LineSearcher HighLevelArgs::build_searcher() const {
  searcher::LineSearcherConfig config;
  config.heap_limit = std::nullopt;
  // CRLF is tested first, so it would win if both flags were set; plain "\n" is the fallback.
  if (crlf) {
    config.line_term = matcher::LineTerminator::crlf();
  } else if (null_data) {
    config.line_term = matcher::LineTerminator::byte(0);
  } else {
    config.line_term = matcher::LineTerminator::byte('\n');
  }
  // The searcher starts without a binary policy. The record's implicit and explicit policies go to
  // the worker instead, through worker_for.
  config.binary = searcher::BinaryPolicy::none();
  config.invert_match = invert_match;
  config.line_number = line_number;
  config.mmap = mmap_policy;
  config.multi_line = multiline;
  config.stop_on_nonmatch = stop_on_nonmatch;
  // Passthru drops the context limits altogether: `-A 3 --passthru` gives a context of 0 before
  // and 0 after.
  if (context.kind == ContextMode::Kind::Passthru) {
    config.passthru = true;
    config.before_context = 0;
    config.after_context = 0;
  } else {
    const flags::ContextLimits& limits = context.limits;
    config.passthru = false;
    // A one-sided limit beats the two-sided one, which beats 0. `-C 2 -A 5` gives 2 before and 5
    // after; `-B 1` gives 1 and 0. Only an absent limit falls back, so an explicit 0 stays 0.
    // file_separator_of in core/derived_settings.cpp repeats this rule and must change with it.
    config.before_context = limits.before.value_or(limits.both.value_or(0));
    config.after_context = limits.after.value_or(limits.both.value_or(0));
  }
  // Auto and Disabled both leave the encoding empty and differ only in BOM sniffing, so the
  // encoding alone does not tell them apart. A named encoding keeps the sniffing on.
  switch (encoding.kind) {
    case EncodingMode::Kind::Some:
      config.encoding = encoding.encoding;
      config.bom_sniffing = true;
      break;
    case EncodingMode::Kind::Auto:
      config.encoding = std::nullopt;
      config.bom_sniffing = true;
      break;
    case EncodingMode::Kind::Disabled:
      config.encoding = std::nullopt;
      config.bom_sniffing = false;
      break;
  }
  return searcher::LineSearcherBuilder(config).build();
}

PrinterChoice<printer::StdoutStream> HighLevelArgs::build_printer(SearchMode mode, printer::StdoutStream writer) const {
  return printer_for(*this, mode, std::move(writer));
}

PrinterChoice<printer::PrintBuffer> HighLevelArgs::build_printer(SearchMode mode, printer::PrintBuffer writer) const {
  return printer_for(*this, mode, std::move(writer));
}

// No search mode is involved, as this printer only lists paths. It needs a definite terminator
// byte, so an absent one becomes a newline here, while the search printers receive the optional as
// it is.
printer::PathListPrinter<printer::StdoutStream> HighLevelArgs::build_path_printer(printer::StdoutStream writer) const {
  printer::PathListPrinterBuilder builder;
  builder.set_colors(colors)
      .set_hyperlink(hyperlink_settings)
      .set_path_separator(path_separator)
      .set_terminator(path_terminator.value_or('\n'));
  return builder.build(std::move(writer));
}

platform::Result<SearchWorker<printer::StdoutStream>, platform::Error> HighLevelArgs::build_search_worker(
    regexmatcher::RegexBackedMatcher matcher, searcher::LineSearcher searcher,
    PrinterChoice<printer::StdoutStream> printer) const {
  return worker_for(*this, std::move(matcher), std::move(searcher), std::move(printer));
}

platform::Result<SearchWorker<printer::PrintBuffer>, platform::Error> HighLevelArgs::build_search_worker(
    regexmatcher::RegexBackedMatcher matcher, searcher::LineSearcher searcher,
    PrinterChoice<printer::PrintBuffer> printer) const {
  return worker_for(*this, std::move(matcher), std::move(searcher), std::move(printer));
}

}  // namespace zk::core
