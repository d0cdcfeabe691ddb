// The search worker: searches one haystack at a time into its printer.
//
// For each haystack the worker picks the binary policy (explicit haystacks
// convert, walked ones follow the walk's policy), then the input, the first
// that applies: standard input (read under the process-wide standard-input
// lock), the --pre preprocessor (fed the file on its standard input and the
// path as its one argument), a decompression program, or the file itself.
// Reader inputs are searched through the line searcher into the printer's
// sink for the haystack; the plain file goes through the printers' own path
// search. The worker prints nothing else and writes no message: errors come
// back to the caller, the preprocessor's wrapped in one of two texts that
// name the command, a broken pipe keeping its kind so that the caller can
// end quietly. Standard input or an explicit path that is the regular file
// standard output writes to is not read at all (the search would read back
// what it appends, without end): it fails with "input file is also the
// output". Every reader, child process and sink made for a haystack is
// released before the call returns, on every path.
//
// One worker per thread, reused for every haystack; a template over the
// printer's writer: the standard output stream (single-threaded search) or a
// print buffer (one per walker thread). `clone` gives a worker that shares
// only the compiled regex.
#pragma once

#include <concepts>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "cli/command_reader.h"
#include "cli/decompression.h"
#include "cli/program_lookup.h"
#include "ignore/file_identity.h"
#include "ignore/override.h"
#include "platform/child_process.h"
#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/output_lock.h"
#include "platform/result.h"
#include "printer/color_writer.h"
#include "printer/json_printer.h"
#include "printer/path_search.h"
#include "printer/print_buffer.h"
#include "printer/search_outcome.h"
#include "printer/standard.h"
#include "printer/stdout_stream.h"
#include "printer/summary.h"
#include "regexmatcher/matcher.h"
#include "searcher/line_buffer.h"
#include "searcher/line_searcher.h"

namespace zk::core {

// What searching one haystack gives: whether it counts as matched, and its
// statistics when the printer's sink keeps them (always for JSON).
using SearchResult = printer::SearchOutcome;

// What the worker reads of a haystack: whether it is standard input,
// whether it was given explicitly, and the path it is opened and shown by.
template <typename H>
concept SearchableHaystack = requires(const H& haystack) {
  { haystack.is_stdin() } -> std::convertible_to<bool>;
  { haystack.is_explicit() } -> std::convertible_to<bool>;
  { haystack.path() } -> std::convertible_to<std::string_view>;
};

// The printer of a search: standard, summary (with its kind) or JSON, each
// over the worker's writer through its counting writer.
template <printer::ColorWriter W>
class PrinterChoice {
 public:
  enum class Kind : std::uint8_t { Standard, Summary, JSON };

  explicit PrinterChoice(printer::StandardPrinter<W> standard) : printer_(std::move(standard)) {}
  explicit PrinterChoice(printer::SummaryPrinter<W> summary) : printer_(std::move(summary)) {}
  explicit PrinterChoice(printer::JsonPrinter<W> json) : printer_(std::move(json)) {}

  Kind kind() const { return static_cast<Kind>(printer_.index()); }
  // The summary kind of a summary printer; none for the others.
  std::optional<printer::SummaryKind> summary_kind() const {
    if (const auto* summary = std::get_if<printer::SummaryPrinter<W>>(&printer_)) return summary->config().kind;
    return std::nullopt;
  }

  // The writer under the counting writer: what the printer has written goes
  // there, and the caller empties or prints it between haystacks.
  W& writer() {
    return std::visit([](auto& chosen) -> W& { return chosen.writer().inner(); }, printer_);
  }
  const W& writer() const {
    return std::visit([](const auto& chosen) -> const W& { return chosen.writer().inner(); }, printer_);
  }

  // Calls `visitor` with the printer itself.
  template <typename F>
  decltype(auto) visit(F&& visitor) {
    return std::visit(std::forward<F>(visitor), printer_);
  }

 private:
  std::variant<printer::StandardPrinter<W>, printer::SummaryPrinter<W>, printer::JsonPrinter<W>> printer_;
};

template <printer::ColorWriter W>
class SearchWorker;

// The worker's settings before it is built: no preprocessor, no pre-globs,
// no decompression, binary detection off; both command builders drain the
// children's standard error on a thread of their own.
class SearchWorkerBuilder {
 public:
  SearchWorkerBuilder();

  // The preprocessor program: none clears it; any other is resolved with
  // find_program_on_path (an absolute path as it is, anything else joined to
  // each directory of PATH in turn, the first runnable file winning). Fails with the lookup's error ("system PATH environment variable
  // not found", "{program}: could not find executable in PATH"), leaving the
  // setting unchanged.
  platform::Result<void, cli::CommandError> set_preprocessor(const std::optional<std::string>& program);
  SearchWorkerBuilder& set_preprocessor_globs(ignore::OverrideGlobs globs) {
    preprocessor_globs_ = std::move(globs);
    return *this;
  }
  SearchWorkerBuilder& set_search_zip(bool yes) {
    search_zip_ = yes;
    return *this;
  }
  SearchWorkerBuilder& set_binary_implicit(searcher::BinaryPolicy policy) {
    binary_implicit_ = policy;
    return *this;
  }
  SearchWorkerBuilder& set_binary_explicit(searcher::BinaryPolicy policy) {
    binary_explicit_ = policy;
    return *this;
  }
  // The identity of standard output when it is a regular file (none
  // otherwise): standard input or an explicit path that is this file is
  // refused instead of searched.
  SearchWorkerBuilder& set_own_output(std::optional<ignore::FileIdentity> identity) {
    own_output_ = identity;
    return *this;
  }

  const std::optional<std::string>& preprocessor() const { return preprocessor_; }

  // The worker over these settings, the matcher, the searcher and the
  // printer.
  template <printer::ColorWriter W>
  SearchWorker<W> build(regexmatcher::RegexBackedMatcher matcher, searcher::LineSearcher searcher,
                        PrinterChoice<W> printer) const {
    return SearchWorker<W>(*this, std::move(matcher), std::move(searcher), std::move(printer));
  }

 private:
  template <printer::ColorWriter W>
  friend class SearchWorker;

  std::optional<std::string> preprocessor_;
  ignore::OverrideGlobs preprocessor_globs_ = ignore::OverrideGlobs::empty();
  bool search_zip_ = false;
  searcher::BinaryPolicy binary_implicit_ = searcher::BinaryPolicy::none();
  searcher::BinaryPolicy binary_explicit_ = searcher::BinaryPolicy::none();
  std::optional<ignore::FileIdentity> own_output_;
  cli::CommandReaderBuilder command_builder_;
  cli::DecompressionReaderBuilder decompression_builder_;
};

// The command in its debug form: the program and each argument between
// double quotes with backslash escapes, separated by single spaces.
std::string command_debug(const platform::ChildCommand& command);

// The error of a failed preprocessor search: "preprocessor command failed:
// '{command}': {error}", of kind BrokenPipe when `error` is one (so a closed
// output still ends the search quietly), of kind Other otherwise.
platform::IoError preprocessor_failed(const platform::ChildCommand& command, const platform::IoError& error);

// The error of a preprocessor that did not start: "preprocessor command
// could not start: '{command}': {error}", of kind Other.
platform::IoError preprocessor_not_started(const platform::ChildCommand& command, const cli::CommandError& error);

template <printer::ColorWriter W>
class SearchWorker {
 public:
  using Result = platform::Result<SearchResult, platform::IoError>;

  SearchWorker(SearchWorker&&) noexcept = default;
  SearchWorker& operator=(SearchWorker&&) noexcept = default;

  // Searches `haystack` into the print buffer, which the caller empties
  // before and prints after. When the input is a child's output, the search
  // calls `print_found` once the buffer holds all of the haystack's output
  // and before the child is waited for or ended, so that what was found is
  // not held back by a child that lingers.
  template <SearchableHaystack H, std::invocable F>
    requires std::same_as<W, printer::PrintBuffer>
  Result search_into_buffer(const H& haystack, F&& print_found) {
    return search(haystack, print_found);
  }
  template <SearchableHaystack H>
    requires std::same_as<W, printer::PrintBuffer>
  Result search_into_buffer(const H& haystack) {
    return search_into_buffer(haystack, [] {});
  }
  // Searches `haystack` straight to the standard output stream, which is
  // flushed before a child whose output was searched is waited for.
  template <SearchableHaystack H>
    requires std::same_as<W, printer::StdoutStream>
  Result search_to_stdout(const H& haystack) {
    const auto nothing_more = [] {};
    return search(haystack, nothing_more);
  }

  // A worker with the same settings, a matcher sharing the compiled regex
  // with its own caches, its own searcher buffers and a copy of the printer
  // (for writers that copy, such as print buffers).
  SearchWorker clone() const
    requires std::is_copy_constructible_v<W>
  {
    return SearchWorker(*this, matcher_.clone());
  }

  // Whether the last search that failed had found a match before it
  // failed (a broken pipe while its results were written, most often).
  bool failed_search_had_match() const { return failed_search_had_match_; }

  const regexmatcher::RegexBackedMatcher& matcher() const { return matcher_; }
  searcher::LineSearcher& searcher() { return searcher_; }
  PrinterChoice<W>& printer() { return printer_; }
  const std::optional<std::string>& preprocessor() const { return preprocessor_; }
  const ignore::OverrideGlobs& preprocessor_globs() const { return preprocessor_globs_; }
  bool search_zip() const { return search_zip_; }
  searcher::BinaryPolicy binary_implicit() const { return binary_implicit_; }
  searcher::BinaryPolicy binary_explicit() const { return binary_explicit_; }
  const cli::CommandReaderBuilder& command_builder() const { return command_builder_; }
  const cli::DecompressionReaderBuilder& decompression_builder() const { return decompression_builder_; }

 private:
  friend class SearchWorkerBuilder;

  SearchWorker(const SearchWorkerBuilder& settings, regexmatcher::RegexBackedMatcher matcher,
               searcher::LineSearcher searcher, PrinterChoice<W> printer)
      : matcher_(std::move(matcher)),
        searcher_(std::move(searcher)),
        printer_(std::move(printer)),
        preprocessor_(settings.preprocessor_),
        preprocessor_globs_(settings.preprocessor_globs_),
        binary_implicit_(settings.binary_implicit_),
        binary_explicit_(settings.binary_explicit_),
        search_zip_(settings.search_zip_),
        own_output_(settings.own_output_),
        command_builder_(settings.command_builder_),
        decompression_builder_(settings.decompression_builder_) {}
  SearchWorker(const SearchWorker& other, regexmatcher::RegexBackedMatcher matcher)
      : matcher_(std::move(matcher)),
        searcher_(other.searcher_),
        printer_(other.printer_),
        preprocessor_(other.preprocessor_),
        preprocessor_globs_(other.preprocessor_globs_),
        binary_implicit_(other.binary_implicit_),
        binary_explicit_(other.binary_explicit_),
        search_zip_(other.search_zip_),
        own_output_(other.own_output_),
        command_builder_(other.command_builder_),
        decompression_builder_(other.decompression_builder_) {}

  template <SearchableHaystack H, typename F>
  Result search(const H& haystack, F& print_found) {
    failed_search_had_match_ = false;
    const bool is_stdin = haystack.is_stdin();
    const bool is_explicit = haystack.is_explicit();
    searcher_.set_binary_policy(is_explicit ? binary_explicit_ : binary_implicit_);
    const auto& held_path = haystack.path();  // kept alive for the whole search
    const std::string_view path(held_path);
    // The walk already leaves out the output file below a root; what was
    // named (or piped in) is checked here.
    if (own_output_ && is_explicit && reads_own_output(is_stdin, path)) {
      return platform::make_err(platform::IoError::other("input file is also the output"));
    }
    if (is_stdin) {
      const std::lock_guard<std::mutex> lock(platform::stdin_lock());
      platform::StdinReader reader;
      return search_reader(reader, path);
    }
    if (preprocessor_ && (preprocessor_globs_.is_empty() || !preprocessor_globs_.matched_file(path).is_ignore())) {
      return search_preprocessed(path, print_found);
    }
    if (search_zip_ && decompression_builder_.matcher().matches_path(path)) {
      return search_decompressed(path, print_found);
    }
    return printer_.visit([&](auto& chosen) -> Result {
      return printer::search_path_with_printer(matcher_, searcher_, chosen, path, &failed_search_had_match_);
    });
  }

  // Whether standard input (or else the file `path` names, links followed)
  // is the output file; a path whose identity cannot be read is not, and
  // its search reports why.
  bool reads_own_output(bool is_stdin, std::string_view path) const {
    if (is_stdin) {
      const std::optional<ignore::FileIdentity> input = ignore::FileIdentity::of_stdin();
      return input && *input == *own_output_;
    }
    const platform::Result<ignore::FileIdentity, platform::IoError> input = ignore::FileIdentity::of_path(path);
    return input.ok() && input.value() == *own_output_;
  }

  // Searches `reader` into a fresh sink of the printer for `path`.
  template <typename R>
  Result search_reader(R& reader, std::string_view path) {
    return printer_.visit([&](auto& chosen) -> Result {
      auto sink = chosen.sink_with_path(matcher_, path);
      auto searched = searcher_.search_reader(matcher_, reader, sink);
      if (!searched.ok()) {
        failed_search_had_match_ = sink.has_match();
        return std::move(searched).take_error();
      }
      return printer::outcome_of_sink(sink);
    });
  }

  // Writes out what the search of a child's output found, before the
  // child is waited for: the standard output stream flushes, a print buffer
  // goes to the caller's `print_found`. Returns the flush's failure, which
  // the search reports once the child is dealt with: the stream then counts
  // as failed, so nothing later would report it.
  template <typename F>
  std::optional<platform::IoError> write_found(F& print_found) {
    std::optional<platform::IoError> unwritten;
    if constexpr (std::same_as<W, printer::StdoutStream>) {
      auto flushed = printer_.writer().flush();
      if (!flushed.ok()) unwritten = std::move(flushed).error();
    }
    print_found();
    return unwritten;
  }

  // The outcome of a search of a child's output that succeeded, once the
  // child is dealt with: a failure to write out what it found becomes the
  // search's error (a broken pipe keeping its kind).
  Result written_out(Result searched, std::optional<platform::IoError> unwritten) {
    if (!unwritten) return searched;
    failed_search_had_match_ = searched.value().has_match;
    return platform::make_err(std::move(*unwritten));
  }

  // The preprocessor's output for `path`: the file is its standard input
  // and the path its one argument ("./" before a path beginning with "-").
  template <typename F>
  Result search_preprocessed(std::string_view path, F& print_found) {
    platform::ChildCommand command;
    command.program = *preprocessor_;
    command.arguments.push_back(cli::path_as_argument(path));
    auto file = platform::File::open_read_only(path);
    if (!file.ok()) return std::move(file).take_error();
    command.stdin_source = platform::ChildStdin::File;
    command.stdin_file.emplace(std::move(file).value());
    auto spawned = command_builder_.spawn(command);
    if (!spawned.ok()) return platform::make_err(preprocessor_not_started(command, spawned.error()));
    cli::CommandReader reader = std::move(spawned).value();
    Result searched = search_reader(reader, path);
    std::optional<platform::IoError> unwritten = write_found(print_found);
    auto closed = reader.close();
    if (!searched.ok()) return platform::make_err(preprocessor_failed(command, searched.error()));
    if (!closed.ok()) return platform::make_err(preprocessor_failed(command, closed.error()));
    return written_out(std::move(searched), std::move(unwritten));
  }

  // The decompression program's output for `path`, or the file itself when
  // the program does not start.
  template <typename F>
  Result search_decompressed(std::string_view path, F& print_found) {
    auto built = decompression_builder_.build_for_path(path);
    if (!built.ok()) return platform::make_err(std::move(std::move(built).take_error().error).into_io_error());
    cli::DecompressionReader reader = std::move(built).value();
    Result searched = search_reader(reader, path);
    std::optional<platform::IoError> unwritten = write_found(print_found);
    auto closed = reader.close();
    if (!searched.ok()) return searched;
    if (!closed.ok()) return std::move(closed).take_error();
    return written_out(std::move(searched), std::move(unwritten));
  }

  regexmatcher::RegexBackedMatcher matcher_;
  searcher::LineSearcher searcher_;
  PrinterChoice<W> printer_;
  std::optional<std::string> preprocessor_;
  ignore::OverrideGlobs preprocessor_globs_;
  searcher::BinaryPolicy binary_implicit_;
  searcher::BinaryPolicy binary_explicit_;
  bool search_zip_;
  std::optional<ignore::FileIdentity> own_output_;
  cli::CommandReaderBuilder command_builder_;
  cli::DecompressionReaderBuilder decompression_builder_;
  // Set by every search: whether a search that failed had a match first.
  bool failed_search_had_match_ = false;
};

}  // namespace zk::core
