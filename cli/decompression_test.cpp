// Decompression rules and readers. Fake programs on a scratch PATH print
// the command line they were given, which shows for each file name the rule
// chosen, its arguments and the file's path as the last one; the real
// programs read back a random text compressed by each of them. Also: names
// matched case-sensitively, the last matching rule winning, programs missing
// from PATH or failing to start leaving the raw bytes (with one debug record
// for a missing one), the null device as standard input, a file "-x.gz"
// passed as "./-x.gz", and a corrupt file failing with the program's own
// standard error.
#include "cli/decompression.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/line_fill.h"
#include "cli/program_lookup.h"
#include "cli/testing/child_tests.h"
#include "platform/log.h"
#include "platform/testing/scratch_directory.h"

namespace zk::cli {
namespace {

using platform::testing::ScratchDirectory;
using testing::PathVariable;

// Everything a reader yields, or "error: " and the display of its error.
std::string read_all(DecompressionReader& reader) {
  std::string out;
  char buffer[65536];
  for (;;) {
    auto n = reader.read(buffer);
    if (!n.ok()) return "error: " + n.error().display();
    if (n.value() == 0) break;
    out.append(buffer, n.value());
  }
  auto closed = reader.close();
  if (!closed.ok()) return "close error: " + closed.error().display();
  return out;
}

std::string read_path(const DecompressionReaderBuilder& builder, const std::string& path) {
  auto reader = builder.build_for_path(path);
  if (!reader.ok()) return "open error: " + reader.error().display();
  return read_all(reader.value());
}

// A scratch directory "bin" of fake programs named like the real ones, each
// printing its name and arguments on one line.
void make_fakes(const ScratchDirectory& scratch, std::initializer_list<const char*> names) {
  scratch.make_directory("bin");
  for (const char* name : names) {
    const std::string relative = std::string("bin/") + name;
    ASSERT_TRUE(scratch.write_file(relative, "#!/bin/sh\necho \"${0##*/}\" \"$@\"\n"));
    ASSERT_EQ(::chmod((scratch / relative).c_str(), 0755), 0);
  }
}

TEST(Decompression, BuiltInRulesPickProgramAndArguments) {
  ScratchDirectory scratch("decompression_rules");
  make_fakes(scratch, {"gzip", "bzip2", "xz", "lz4", "brotli", "zstd", "uncompress"});
  PathVariable path(scratch / "bin");
  const DecompressionReaderBuilder builder = DecompressionReaderBuilder::with_default_rules();
  struct Row {
    const char* name;
    // The fake's line, or the raw contents "raw\n" when no rule applies.
    const char* expected;
  } rows[] = {
      {"archive.tar.gz", "gzip -d -c D/archive.tar.gz"},
      {"logs.tgz", "gzip -d -c D/logs.tgz"},
      {"a.bz2", "bzip2 -d -c D/a.bz2"},
      {"a.tbz2", "bzip2 -d -c D/a.tbz2"},
      {"a.xz", "xz -d -c D/a.xz"},
      {"a.txz", "xz -d -c D/a.txz"},
      {"a.lz4", "lz4 -d -c D/a.lz4"},
      {"data.lzma", "xz --format=lzma -d -c D/data.lzma"},
      {"a.br", "brotli -d -c D/a.br"},
      {"x.zst", "zstd -q -d -c D/x.zst"},
      {"x.zstd", "zstd -q -d -c D/x.zstd"},
      {"notes.Z", "uncompress -c D/notes.Z"},
      {"notes.z", "raw"},
      {"A.GZ", "raw"},
      {"plain.txt", "raw"},
      {"gz", "raw"},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(scratch.write_file(row.name, "raw\n"));
    const std::string file = scratch / row.name;
    std::string expected = row.expected;
    if (expected.find(" D/") != std::string::npos) expected.replace(expected.find(" D/") + 1, 1, scratch.path());
    EXPECT_EQ(builder.matcher().matches_path(file), expected != "raw") << row.name;
    EXPECT_EQ(read_path(builder, file), expected + "\n") << row.name;
  }
}

TEST(Decompression, MissingProgramsAndFailedStartsLeaveTheRawBytes) {
  testing::RecordingSink& sink = testing::recording_log_sink();
  ScratchDirectory scratch("decompression_missing");
  make_fakes(scratch, {"gzip"});
  ASSERT_TRUE(scratch.write_file("x.zst", "raw zst\n"));
  ASSERT_TRUE(scratch.write_file("x.gz", "raw gz\n"));
  ASSERT_TRUE(scratch.write_file("x.none", "raw none\n"));
  PathVariable path(scratch / "bin");
  auto matcher = DecompressionMatcherBuilder().add_rule("*.none", "/nonexistent/zk-program", {}).build();
  ASSERT_TRUE(matcher.ok());
  const DecompressionReaderBuilder builder(std::move(matcher).value(), CommandReaderBuilder());

  // zstd is missing: no rule applies, and only under debug one record says so.
  sink.take();
  platform::set_max_log_level(platform::LevelFilter::Info);
  EXPECT_FALSE(builder.matcher().matches_path(scratch / "x.zst"));
  EXPECT_EQ(sink.take(), std::vector<std::string>{});
  platform::set_max_log_level(platform::LevelFilter::Debug);
  EXPECT_FALSE(builder.matcher().matches_path(scratch / "x.zst"));
  const std::vector<std::string> records = sink.take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rfind("DEBUG|zk::cli::decompression|", 0), 0u) << records[0];
  const std::string message = "|" + (scratch / "x.zst") + ": not decompressed, zstd was not found in PATH";
  EXPECT_TRUE(records[0].ends_with(message)) << records[0];
  platform::set_max_log_level(platform::LevelFilter::Off);
  EXPECT_EQ(read_path(builder, scratch / "x.zst"), "raw zst\n");

  // An absolute program is taken unchecked; when it cannot start, the file
  // is read as it is, without a message.
  EXPECT_TRUE(builder.matcher().matches_path(scratch / "x.none"));
  EXPECT_EQ(read_path(builder, scratch / "x.none"), "raw none\n");
  EXPECT_EQ(read_path(builder, scratch / "x.gz"), "gzip -d -c " + (scratch / "x.gz") + "\n");

  // With PATH holding nothing useful every built-in rule is out.
  PathVariable empty("::");
  const DecompressionReaderBuilder none = DecompressionReaderBuilder::with_default_rules();
  EXPECT_FALSE(none.matcher().matches_path(scratch / "x.gz"));
  EXPECT_EQ(read_path(none, scratch / "x.gz"), "raw gz\n");

  auto missing = DecompressionReader::open_plain(scratch / "absent");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), CommandErrorKind::Io);
  EXPECT_EQ(missing.error().io_error().kind(), platform::IoErrorKind::NotFound);
}

TEST(Decompression, LastRuleWinsAndTheChildReadsTheNullDevice) {
  ScratchDirectory scratch("decompression_last");
  make_fakes(scratch, {"gzip"});
  ASSERT_TRUE(scratch.write_file("a.gz", "raw\n"));
  ASSERT_TRUE(scratch.write_file("-x.gz", "raw\n"));
  PathVariable path(scratch / "bin");
  // The extra rule prints where its standard input comes from and the path
  // it was given ($0 of the script).
  auto matcher = DecompressionMatcherBuilder()
                     .add_rule("*.gz", "/bin/sh", {"-c", "/bin/readlink /proc/self/fd/0; echo \"$0\""})
                     .build();
  ASSERT_TRUE(matcher.ok());
  const DecompressionReaderBuilder builder(std::move(matcher).value(), CommandReaderBuilder());
  {
    // Our own standard input is a pipe for this read (test runners often give
    // /dev/null already), so the child shows the null device only when it was
    // given one.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int saved_stdin = ::dup(0);
    ASSERT_GE(saved_stdin, 0);
    ASSERT_EQ(::dup2(ends[0], 0), 0);
    const std::string read = read_path(builder, scratch / "a.gz");
    ASSERT_EQ(::dup2(saved_stdin, 0), 0);
    ::close(saved_stdin);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(read, "/dev/null\n" + (scratch / "a.gz") + "\n");
  }

  // A relative path beginning with "-" reaches the program as "./-x.gz".
  char* previous = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(scratch.path().c_str()), 0);
  EXPECT_EQ(read_path(builder, "-x.gz"), "/dev/null\n./-x.gz\n");
  ASSERT_EQ(::chdir(previous), 0);
  std::free(previous);

  // A glob that does not parse fails the build with the glob's error.
  auto bad = DecompressionMatcherBuilder().defaults(false).add_rule("a[", "gzip", {}).build();
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind(), CommandErrorKind::Io);
  EXPECT_NE(bad.error().display().find("error parsing glob 'a['"), std::string::npos) << bad.error().display();
}

std::string random_text(std::size_t size) {
  std::mt19937 rng(7);
  std::string text;
  while (text.size() < size) {
    const std::size_t word = 1 + rng() % 9;
    for (std::size_t i = 0; i < word; ++i) text += static_cast<char>('a' + rng() % 26);
    text += rng() % 10 == 0 ? '\n' : ' ';
  }
  return text;
}

TEST(Decompression, RoundTripsThroughTheRealPrograms) {
  ScratchDirectory scratch("decompression_round_trip");
  const std::string text = random_text(300000);
  ASSERT_TRUE(scratch.write_file("text", text));
  const DecompressionReaderBuilder builder = DecompressionReaderBuilder::with_default_rules();
  struct Row {
    const char* program;
    const char* compress;
    const char* name;
  } rows[] = {
      {"gzip", "gzip -c", "t.gz"},          {"bzip2", "bzip2 -c", "t.bz2"},
      {"xz", "xz -c", "t.xz"},              {"xz", "xz --format=lzma -c", "t.lzma"},
      {"lz4", "lz4 -q -c", "t.lz4"},        {"zstd", "zstd -q -c", "t.zst"},
      {"brotli", "brotli -c", "t.br"},      {"compress", "compress -c", "t.Z"},
      {"gzip", "gzip -c", "-x.gz"},
  };
  char* previous = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(scratch.path().c_str()), 0);
  for (const Row& row : rows) {
    if (!find_program_on_path(row.program).ok()) {
      ADD_FAILURE() << row.program << " is not installed (scripts/setup installs it)";
      continue;
    }
    const std::string command = std::string(row.compress) + " < text > ./" + row.name;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Relative names, so "-x.gz" needs its "./".
    EXPECT_TRUE(builder.matcher().matches_path(row.name)) << row.name;
    const std::string back = read_path(builder, row.name);
    EXPECT_TRUE(back == text) << row.name << ": " << back.size() << " bytes back of " << text.size() << ": "
                              << back.substr(0, 200);
  }
  // A corrupt file fails with the program's standard error.
  ASSERT_TRUE(scratch.write_file("bad.gz", "not gzip at all\n"));
  const std::string failed = read_path(builder, "bad.gz");
  EXPECT_EQ(failed.rfind("error: \n" + std::string(79, '-') + "\n", 0), 0u) << failed;
  EXPECT_NE(failed.find("gzip"), std::string::npos) << failed;
  ASSERT_EQ(::chdir(previous), 0);
  std::free(previous);
}

TEST(Decompression, LineBufferFillsFromTheReader) {
  ScratchDirectory scratch("decompression_fill");
  ASSERT_TRUE(scratch.write_file("t", "one\ntwo\nthree"));
  ASSERT_EQ(std::system(("gzip -c " + (scratch / "t") + " > " + (scratch / "t.gz")).c_str()), 0);
  const DecompressionReaderBuilder builder = DecompressionReaderBuilder::with_default_rules();
  for (const char* name : {"t.gz", "t"}) {
    auto reader = builder.build_for_path(scratch / name);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader.value().is_command(), std::string(name) == "t.gz");
    searcher::LineBuffer buffer(4, searcher::BufferGrowth::unbounded(), searcher::BinaryPolicy::none(), '\n');
    char work[64];
    DecompressionTranscodingReader transcoding(reader.value(), searcher::encoding::DecodeSettings{}, work);
    std::string windows;
    for (;;) {
      auto more = fill_from_decompression_reader(buffer, transcoding);
      ASSERT_TRUE(more.ok()) << more.error().display();
      if (!more.value()) break;
      windows += std::string(buffer.buffer()) + "|";
      buffer.consume(buffer.buffer().size());
    }
    EXPECT_EQ(windows, "one\n|two\n|three|") << name;
    EXPECT_TRUE(reader.value().close().ok());
  }
}

}  // namespace
}  // namespace zk::cli
