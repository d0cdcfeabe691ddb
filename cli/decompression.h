// Compressed files read through the program their name calls for.
//
// A rule maps a file-name glob to a decompression program and the arguments
// that precede the file's path. Twelve rules are built in (gzip, bzip2, xz,
// lz4, brotli, zstd and uncompress by extension, case-sensitively); each
// program is looked up on PATH once, when the rules are built, and a rule
// whose program is missing stays out of use. For one file the last matching
// rule wins; its program runs with the file's path as last argument (a path
// beginning with "-" as "./-..."), standard input from the null device, and
// its output is what the searcher reads. A file that no usable rule matches,
// or whose program fails to start, is read as it is.
//
// The matcher is immutable once built and may be copied to every worker;
// each reader belongs to the thread that opened it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cli/command_reader.h"
#include "glob/multi_glob.h"
#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/reader.h"
#include "platform/result.h"

namespace zk::cli {

// One rule: the glob, the resolved program (none when the program was not
// found on PATH) and the arguments before the file's path.
struct DecompressionCommand {
  std::string glob;
  // The name the rule was given, for messages.
  std::string program_name;
  std::optional<std::string> program;
  std::vector<std::string> arguments;
};

// The rules compiled into one glob set; glob index i selects rule i.
class DecompressionMatcher {
 public:
  // Whether a rule with a program matches `path`. When only rules whose
  // program was not found match, logs one debug record naming the program
  // and the file (the file is then searched as it is) and answers false.
  bool matches_path(std::string_view path) const;

  // The rule that decides how `path` is read: the last matching rule with a
  // program; none when there is none.
  const DecompressionCommand* command_for_path(std::string_view path) const;

  // The rules in order, those without a program included.
  const std::vector<DecompressionCommand>& commands() const { return commands_; }

 private:
  friend class DecompressionMatcherBuilder;
  glob::MultiGlob globs_;
  std::vector<DecompressionCommand> commands_;
};

// Collects the rules: the built-in ones (on by default), then extra ones.
class DecompressionMatcherBuilder {
 public:
  // Whether the twelve built-in rules come first.
  DecompressionMatcherBuilder& defaults(bool yes) {
    defaults_ = yes;
    return *this;
  }
  // Adds a rule after the built-in ones; `program` is looked up on PATH when
  // the matcher is built.
  DecompressionMatcherBuilder& add_rule(std::string glob, std::string program, std::vector<std::string> arguments);

  // Looks every program up and compiles the globs. A glob that does not
  // parse, or a set that cannot be built, fails with an Io error of kind
  // Other carrying the glob error.
  platform::Result<DecompressionMatcher, CommandError> build() const;

 private:
  struct Rule {
    std::string glob;
    std::string program;
    std::vector<std::string> arguments;
  };
  bool defaults_ = true;
  std::vector<Rule> extra_;
};

class DecompressionReader;

// The rules and the way their programs start; one per worker.
class DecompressionReaderBuilder {
 public:
  DecompressionReaderBuilder(DecompressionMatcher matcher, CommandReaderBuilder command_builder)
      : matcher_(std::move(matcher)), command_builder_(command_builder) {}

  // The built-in rules with a command builder whose standard error is left
  // to the reader's own reads. Building the built-in rules cannot fail; if it
  // does, the program stops ("built-in matching rules should always compile").
  static DecompressionReaderBuilder with_default_rules();

  const DecompressionMatcher& matcher() const { return matcher_; }
  CommandReaderBuilder& command_builder() { return command_builder_; }

  // A reader of `path`: through the last matching rule's program, or the
  // file itself when no rule matches or the program fails to start (that
  // failure is dropped). Fails only when the file itself cannot be opened.
  platform::Result<DecompressionReader, CommandError> build_for_path(std::string_view path) const;

 private:
  DecompressionMatcher matcher_;
  CommandReaderBuilder command_builder_;
};

// A decompression program's output, or a file read directly.
class DecompressionReader {
 public:
  // The file at `path` opened for reading; an open failure is an Io error.
  static platform::Result<DecompressionReader, CommandError> open_plain(std::string_view path);

  // Some bytes; 0 at the end. Through a program, the read that meets the end
  // of its output closes it and fails when the program failed.
  platform::Result<std::size_t, platform::IoError> read(std::span<char> buffer);
  // Closes the program's reader (see CommandReader::close); nothing to do
  // for a plain file.
  platform::Result<void, platform::IoError> close();

  // Whether the bytes come from a program.
  bool is_command() const { return command_.has_value(); }

 private:
  friend class DecompressionReaderBuilder;
  explicit DecompressionReader(CommandReader command) : command_(std::move(command)) {}
  explicit DecompressionReader(platform::File file) : file_(std::move(file)) {}
  std::optional<CommandReader> command_;
  std::optional<platform::File> file_;
};

static_assert(platform::ByteReader<DecompressionReader>);
// Every worker holds a copy of the rules.
static_assert(std::is_copy_constructible_v<DecompressionReaderBuilder>);

}  // namespace zk::cli
