// The search worker over real files, shell-script preprocessors and gzip:
// which input each haystack takes (standard input, the preprocessor under
// the pre-globs, decompression, the file), the binary policy of explicit and
// walked haystacks, the preprocessor's argument for a path beginning with
// "-", and the errors with their exact texts and kinds, a broken pipe keeping
// its kind through the preprocessor's wrapping.
#include "core/search_worker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ignore/override.h"
#include "platform/testing/scratch_directory.h"
#include "platform/testing/standard_input.h"
#include "printer/summary.h"
#include "core/testing/worker_inputs.h"

namespace zk::core {
namespace {

using testing::matcher_of;
using testing::TestHaystack;

// A worker printing "path:count" lines of "foo" into a print buffer.
SearchWorker<printer::PrintBuffer> count_worker(const SearchWorkerBuilder& builder) {
  // The Count kind prints nothing at all for a file without a match, not "path:0", so an empty
  // string from `run` means that no line was counted.
  auto summary = printer::SummaryPrinterBuilder()
                     .set_kind(printer::SummaryKind::Count)
                     .set_with_filename(true)
                     .build(printer::PrintBuffer::plain());
  return builder.build(matcher_of("foo"), searcher::LineSearcherBuilder().build(),
                       PrinterChoice<printer::PrintBuffer>(std::move(summary)));
}

// Adds the globs in the order given, which matters: the last glob that matches a path decides, so
// "!b.pdf" after "*.pdf" takes b.pdf back out. The paths tested lie below `root`.
ignore::OverrideGlobs globs_of(const std::string& root, const std::vector<std::string>& globs) {
  ignore::OverrideGlobsBuilder builder(root);
  for (const std::string& glob : globs) {
    if (!builder.add(glob).ok()) ADD_FAILURE() << "glob " << glob << " did not parse";
  }
  auto built = builder.build();
  if (!built.ok()) ADD_FAILURE() << "globs did not build";
  return std::move(built).value();
}

// Each test gets its own scratch directory with one text file of two "foo" lines, two pdf files of
// one "foo" line each and two executable scripts. The expected counts below rest on these numbers.
class Worker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.write_file("a.txt", "foo\nfoo\n"));
    ASSERT_TRUE(dir_.write_file("b.pdf", "foo\n"));
    ASSERT_TRUE(dir_.write_file("c.pdf", "foo\n"));
    // Prints one line naming its argument, then its standard input.
    ASSERT_TRUE(dir_.write_file("pre.sh", "#!/bin/sh\necho \"foo from pre $1\"\ncat\n"));
    // Reads its whole input before it exits, and writes nothing to either output. The search of
    // its empty output therefore succeeds, and the failure comes only from closing the reader,
    // which sees the exit status 3.
    ASSERT_TRUE(dir_.write_file("fail.sh", "#!/bin/sh\ncat >/dev/null\nexit 3\n"));
    ::chmod((dir_ / "pre.sh").c_str(), 0755);
    ::chmod((dir_ / "fail.sh").c_str(), 0755);
  }
  std::string path(const char* name) const { return dir_ / name; }
  // Gives the output or, after "error: ", the error's text as one string to compare. The buffer is
  // emptied first because the worker leaves that to its caller; without it, a second run with the
  // same worker would still show the first one's output.
  std::string run(SearchWorker<printer::PrintBuffer>& worker, const TestHaystack& haystack) {
    worker.printer().writer().clear();
    auto result = worker.search_into_buffer(haystack);
    if (!result.ok()) return "error: " + result.error().display();
    return std::string(worker.printer().writer().text());
  }

  platform::testing::ScratchDirectory dir_{"search_worker"};
};

TEST_F(Worker, PreGlobsChooseThePreprocessedFiles) {
  struct Row {
    const char* name;
    std::vector<std::string> globs;
    bool txt_preprocessed;
    bool b_preprocessed;
    bool c_preprocessed;
  };
  // One glob without "!" turns the set into a list of what to take: under "*.pdf" the unmatched
  // a.txt is ignored and so searched directly. With only negated globs, an unmatched file is not
  // ignored, so "!*.txt" still sends both pdf files through the script. An empty set sends every
  // file.
  const Row rows[] = {
      {"no glob", {}, true, true, true},
      {"plain pdf glob", {"*.pdf"}, false, true, true},
      {"negated txt glob", {"!*.txt"}, false, true, true},
      {"pdf glob then one pdf negated", {"*.pdf", "!b.pdf"}, false, false, true},
  };
  for (const Row& row : rows) {
    SearchWorkerBuilder builder;
    ASSERT_TRUE(builder.set_preprocessor(path("pre.sh")).ok());
    builder.set_preprocessor_globs(globs_of(dir_.path(), row.globs));
    auto worker = count_worker(builder);
    const std::pair<const char*, bool> files[] = {
        {"a.txt", row.txt_preprocessed}, {"b.pdf", row.b_preprocessed}, {"c.pdf", row.c_preprocessed}};
    for (const auto& [file, preprocessed] : files) {
      // The script adds one matching line ahead of the file's own content, so preprocessing shows
      // as one more match: 2 + 1 = 3 for a.txt and 1 + 1 = 2 for a pdf.
      const std::string count = file == std::string("a.txt") ? (preprocessed ? "3" : "2") : (preprocessed ? "2" : "1");
      EXPECT_EQ(run(worker, {path(file)}), path(file) + ":" + count + "\n") << row.name << ", file " << file;
    }
  }
}

TEST_F(Worker, StandardInputIsSearchedEvenWithAPreprocessorAndDecompression) {
  SearchWorkerBuilder builder;
  ASSERT_TRUE(builder.set_preprocessor(path("pre.sh")).ok());
  builder.set_search_zip(true);
  auto worker = count_worker(builder);
  // The replacement has to outlive the search. Had the preprocessor run, its added line would have
  // made the count 3.
  platform::testing::StdinReplacement input(platform::testing::StdinSource::Pipe, "foo\nbar\nfoo\n");
  EXPECT_EQ(run(worker, {"<stdin>", true}), "<stdin>:2\n");
}

TEST_F(Worker, ExplicitHaystacksConvertBinaryDataAndWalkedOnesQuit) {
  // The length is passed because the literal holds a NUL, at which a plain C string would end: 4
  // bytes of "foo\n", the NUL and 4 more bytes make 9.
  ASSERT_TRUE(dir_.write_file("bin", std::string("foo\n\0foo\n", 9)));
  SearchWorkerBuilder builder;
  builder.set_binary_explicit(searcher::BinaryPolicy::convert(0)).set_binary_implicit(searcher::BinaryPolicy::quit(0));
  auto worker = count_worker(builder);
  // The same worker serves both haystacks: the policy is set anew at the start of each search, so
  // the explicit one leaves nothing behind for the walked one.
  EXPECT_EQ(run(worker, {path("bin"), false, true}), path("bin") + ":2\n");
  // A walked file that quits at binary data counts as not matched.
  EXPECT_EQ(run(worker, {path("bin"), false, false}), "");
}

TEST_F(Worker, APathBeginningWithADashReachesThePreprocessorAfterDotSlash) {
  ASSERT_TRUE(dir_.write_file("-n", "foo\n"));
  char* saved = ::getcwd(nullptr, 0);
  // Only a relative path can begin with "-", so the test moves into the scratch directory.
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  SearchWorkerBuilder builder;
  ASSERT_TRUE(builder.set_preprocessor(path("pre.sh")).ok());
  auto standard = printer::StandardPrinterBuilder().build(printer::PrintBuffer::plain());
  auto worker = builder.build(matcher_of("foo"), searcher::LineSearcherBuilder().build(),
                              PrinterChoice<printer::PrintBuffer>(std::move(standard)));
  auto result = worker.search_into_buffer(TestHaystack{"-n"});
  // Goes back before the result is checked: a failed ASSERT returns at once and would leave the
  // later tests in the scratch directory.
  ASSERT_EQ(::chdir(saved), 0);
  std::free(saved);
  ASSERT_TRUE(result.ok()) << result.error().display();
  // The prefix keeps the haystack's own path, "-n"; only the argument handed to the script gains
  // "./". The second line is the file's content, which the script copies from its standard input.
  EXPECT_EQ(worker.printer().writer().text(), "-n:foo from pre ./-n\n-n:foo\n");
}

TEST_F(Worker, PreprocessorErrors) {
  const std::string missing_program = path("missing.sh");
  const std::string quoted_file = "\"" + path("a.txt") + "\"";
  struct Row {
    const char* name;
    std::string program;
    std::string file;
    std::string expected;
    platform::IoErrorKind kind;
  };
  // The three rows fail at different steps: at the spawn, at the close after a search that found
  // nothing, and at opening the file. The file is opened before the spawn, so its error comes back
  // unwrapped and keeps its kind, NotFound.
  const Row rows[] = {
      {"program cannot start", missing_program, path("a.txt"),
       "error: preprocessor command could not start: '\"" + missing_program + "\" " + quoted_file +
           "': No such file or directory (os error 2)",
       platform::IoErrorKind::Other},
      {"program fails silently", path("fail.sh"), path("a.txt"),
       "error: preprocessor command failed: '\"" + path("fail.sh") + "\" " + quoted_file + "': <stderr is empty>",
       platform::IoErrorKind::Other},
      {"file cannot be opened", path("pre.sh"), path("nothing.txt"),
       "error: No such file or directory (os error 2)", platform::IoErrorKind::NotFound},
  };
  for (const Row& row : rows) {
    SearchWorkerBuilder builder;
    // Succeeds even for the missing program, since an absolute path is taken without a look at the
    // disk.
    ASSERT_TRUE(builder.set_preprocessor(row.program).ok());
    auto worker = count_worker(builder);
    EXPECT_EQ(run(worker, {row.file}), row.expected) << row.name;
    // `run` gives only the text, so the search is repeated to get at the error's kind.
    auto again = worker.search_into_buffer(TestHaystack{row.file});
    ASSERT_FALSE(again.ok()) << row.name;
    EXPECT_EQ(again.error().kind(), row.kind) << row.name;
  }
}

TEST(PreprocessorFailure, KeepsTheBrokenPipeKindAndTheText) {
  platform::ChildCommand command;
  command.program = "/bin/pre";
  command.arguments = {"a\"b"};
  EXPECT_EQ(command_debug(command), "\"/bin/pre\" \"a\\\"b\"");
  const auto broken = preprocessor_failed(command, platform::IoError::from_os_code(EPIPE));
  EXPECT_EQ(broken.kind(), platform::IoErrorKind::BrokenPipe);
  EXPECT_EQ(broken.display(), "preprocessor command failed: '\"/bin/pre\" \"a\\\"b\"': Broken pipe (os error 32)");
  // ENOENT has a kind of its own, which the wrapping replaces with Other.
  const auto other = preprocessor_failed(command, platform::IoError::from_os_code(ENOENT));
  EXPECT_EQ(other.kind(), platform::IoErrorKind::Other);
}

TEST_F(Worker, PreprocessorLookup) {
  SearchWorkerBuilder builder;
  ASSERT_TRUE(builder.set_preprocessor(std::string("sh")).ok());
  ASSERT_TRUE(builder.preprocessor().has_value());
  // A leading slash shows that the bare name was replaced by the path found for it.
  EXPECT_EQ(builder.preprocessor()->front(), '/') << *builder.preprocessor();
  auto missing = builder.set_preprocessor(std::string("zk-no-such-program"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().display(), "zk-no-such-program: could not find executable in PATH");
  // Only an absolute path is taken as given; a relative one with "/" is
  // looked up on PATH like a name, never in the current directory.
  ASSERT_TRUE(builder.set_preprocessor(std::string("/zk-no-such-dir/pre.sh")).ok());
  EXPECT_EQ(builder.preprocessor(), std::optional<std::string>("/zk-no-such-dir/pre.sh"));
  auto relative = builder.set_preprocessor(std::string("./zk-no-such-dir/pre.sh"));
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error().display(), "./zk-no-such-dir/pre.sh: could not find executable in PATH");
  ASSERT_TRUE(builder.set_preprocessor(std::nullopt).ok());
  EXPECT_FALSE(builder.preprocessor().has_value());
}

TEST_F(Worker, CompressedFilesAreSearchedThroughTheirProgram) {
  if (std::system("command -v gzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "gzip is not installed";
  ASSERT_TRUE(dir_.write_file("z", "foo\nbar\nfoo\nfoo\n"));
  ASSERT_EQ(std::system(("gzip -c '" + path("z") + "' > '" + path("z.gz") + "'").c_str()), 0);
  SearchWorkerBuilder builder;
  auto raw = count_worker(builder);
  // Without decompression the worker searches the gzip bytes themselves, in which no line matches.
  EXPECT_EQ(run(raw, {path("z.gz")}), "");
  builder.set_search_zip(true);
  auto unpacked = count_worker(builder);
  EXPECT_EQ(run(unpacked, {path("z.gz")}), path("z.gz") + ":3\n");
  // The program starts and fails: its standard error is the message.
  const std::string failed = run(unpacked, {path("missing.gz")});
  // Looks for a part of the message only, as the error puts more text around what gzip wrote.
  EXPECT_NE(failed.find("gzip: " + path("missing.gz") + ": No such file or directory\n---"), std::string::npos)
      << failed;
}

TEST_F(Worker, ACloneSearchesLikeItsOriginal) {
  SearchWorkerBuilder builder;
  auto worker = count_worker(builder);
  auto copy = worker.clone();
  // The clone has a print buffer of its own, so neither run clears or adds to the other's output.
  EXPECT_EQ(run(copy, {path("a.txt")}), path("a.txt") + ":2\n");
  EXPECT_EQ(run(worker, {path("a.txt")}), path("a.txt") + ":2\n");
}

}  // namespace
}  // namespace zk::core
