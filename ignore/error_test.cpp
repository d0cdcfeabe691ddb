// The selection error's displays, `is_io`, debug forms and the partial
// list's hand-over, as one table of shapes the code builds.
#include "ignore/error.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zk::ignore {
namespace {

// Checks selection errors built through the public factories and wrappers. One table drives the
// display and I/O checks and also copies each error; the later tests take nested errors apart,
// compare whole debug strings and run a list through its empty, single and many cases. The I/O
// cases share one helper built from OS code 2, so their expected texts rest on the platform's
// wording for that code.
IgnoreError not_found() { return IgnoreError::io(platform::IoError::from_os_code(2)); }

TEST(IgnoreError, DisplaysAndIoAnswers) {
  struct Row {
    const char* name;
    std::function<IgnoreError()> make;
    const char* display;
    bool is_io;
  };
  // The Partial rows pin the count rule of is_io: one I/O member answers true, while none or two
  // answer false.
  const std::vector<Row> rows = {
      {"io", [] { return not_found(); }, "No such file or directory (os error 2)", true},
      {"depth is transparent", [] { return not_found().with_depth(3).with_depth(1); },
       "No such file or directory (os error 2)", true},
      {"path", [] { return not_found().with_path("a/b"); }, "a/b: No such file or directory (os error 2)", true},
      {"path around depth", [] { return not_found().with_depth(2).with_path("d"); },
       "d: No such file or directory (os error 2)", true},
      {"line of a file", [] { return IgnoreError::glob("[", "boom").at_line("x/.gitignore", 3); },
       "x/.gitignore: line 3: error parsing glob '[': boom", false},
      {"line without a path", [] { return not_found().at_line("", 5); },
       "line 5: No such file or directory (os error 2)", true},
      {"glob without text", [] { return IgnoreError::glob(std::nullopt, "set failed"); }, "set failed", false},
      {"loop shows child first", [] { return IgnoreError::loop("anc", "kid").with_depth(4); },
       "File system loop found: kid points to an ancestor anc", false},
      {"type", [] { return IgnoreError::unrecognized_file_type("foo"); }, "unrecognized file type: foo", false},
      {"definition", [] { return IgnoreError::invalid_definition(); },
       "invalid definition (format is type:glob, e.g., html:*.html)", false},
      {"partial of two", [] { return IgnoreError::partial({not_found(), IgnoreError::invalid_definition()}); },
       "No such file or directory (os error 2)\ninvalid definition (format is type:glob, e.g., html:*.html)", false},
      {"partial of two io errors", [] { return IgnoreError::partial({not_found(), not_found()}); },
       "No such file or directory (os error 2)\nNo such file or directory (os error 2)", false},
      {"partial of one io error", [] { return IgnoreError::partial({not_found().with_path("p")}); },
       "p: No such file or directory (os error 2)", true},
      {"partial in partial",
       [] {
         // Braced members are copied out of the initializer list, so this also runs the copy
         // constructor. The inner Partial writes a and b on two lines and the outer adds a newline
         // and c, giving three flat lines.
         return IgnoreError::partial({IgnoreError::partial({IgnoreError::unrecognized_file_type("a"),
                                                            IgnoreError::unrecognized_file_type("b")}),
                                      IgnoreError::unrecognized_file_type("c")});
       },
       "unrecognized file type: a\nunrecognized file type: b\nunrecognized file type: c", false},
      {"empty partial", [] { return IgnoreError::partial({}); }, "", false},
  };
  for (const Row& row : rows) {
    const IgnoreError error = row.make();
    EXPECT_EQ(error.display(), row.display) << row.name;
    EXPECT_EQ(error.is_io(), row.is_io) << row.name;
    // IgnoreError declares no operator==, so the copy is compared by its debug text, which also
    // shows the depths that the display hides.
    const IgnoreError copy = error;
    EXPECT_EQ(copy.debug(), error.debug()) << row.name << ": a copy is deep and equal";
  }
}

TEST(IgnoreError, ShapesAndAccessors) {
  const IgnoreError error = IgnoreError::glob("x", "bad").at_line("f", 7);
  // ASSERT stops the test on a mismatch. That matters because inner() is null for an error that is
  // no wrapper, and the next lines dereference it.
  ASSERT_EQ(error.kind(), IgnoreError::Kind::WithPath);
  EXPECT_EQ(error.path(), "f");
  ASSERT_EQ(error.inner()->kind(), IgnoreError::Kind::WithLineNumber);
  EXPECT_EQ(error.inner()->line(), 7u);
  const IgnoreError* glob = error.inner()->inner();
  ASSERT_EQ(glob->kind(), IgnoreError::Kind::Glob);
  EXPECT_EQ(glob->glob_text(), std::optional<std::string_view>("x"));
  EXPECT_EQ(glob->message(), "bad");
  // The last of nine kinds, counted from 0. This catches a kind added or removed before it, but
  // not two earlier kinds swapped.
  EXPECT_EQ(static_cast<int>(IgnoreError::Kind::InvalidDefinition), 8);
  // Each accessor answers for its own variants only.
  EXPECT_EQ(glob->path(), "") << "a glob's text is no path";
  EXPECT_EQ(error.message(), "");
  const IgnoreError loop = IgnoreError::loop("anc", "kid");
  EXPECT_EQ(loop.ancestor(), "anc");
  EXPECT_EQ(loop.child(), "kid");
  // A loop keeps "anc" in first_ and "kid" in second_, the fields that path() and message() read
  // for other kinds, so both must come back empty here.
  EXPECT_EQ(loop.path(), "");
  EXPECT_EQ(loop.message(), "");
  EXPECT_EQ(error.ancestor(), "");
  EXPECT_EQ(IgnoreError::unrecognized_file_type("t").message(), "t");
}

TEST(IgnoreError, DebugNamesVariantsAndFields) {
  EXPECT_EQ(IgnoreError::glob(std::nullopt, "m").with_depth(2).with_path("p").debug(),
            "WithPath { path: \"p\", err: WithDepth { depth: 2, err: Glob { glob: None, err: \"m\" } } }");
  EXPECT_EQ(IgnoreError::glob("g", "m").at_line("", 1).debug(),
            "WithLineNumber { line: 1, err: Glob { glob: Some(\"g\"), err: \"m\" } }");
  EXPECT_EQ(IgnoreError::partial({IgnoreError::loop("a", "b"), IgnoreError::unrecognized_file_type("t"),
                                  IgnoreError::invalid_definition()})
                .debug(),
            "Partial([Loop { ancestor: \"a\", child: \"b\" }, UnrecognizedFileType(\"t\"), InvalidDefinition])");
  const std::string io = not_found().debug();
  // rfind from position 0 returns 0 only when the text starts with the prefix. The rest of the I/O
  // error's own form is left open.
  EXPECT_EQ(io.rfind("Io(IoError {", 0), 0u) << io;
}

TEST(IgnoreError, Descriptions) {
  EXPECT_EQ(IgnoreError::partial({}).description(), "partial error");
  EXPECT_EQ(IgnoreError::loop("a", "b").description(), "file system loop found");
  // The view points into the temporary error, which lives until the comparison in this statement
  // is done; kept in a variable, the view would dangle.
  EXPECT_EQ(IgnoreError::glob("g", "the message").description(), "the message");
  EXPECT_EQ(IgnoreError::unrecognized_file_type("t").description(), "unrecognized file type");
  EXPECT_EQ(IgnoreError::invalid_definition().description(), "invalid definition");
}

TEST(PartialErrorList, HandsOnNoneOneOrAPartial) {
  EXPECT_FALSE(PartialErrorList().into_error().has_value());

  PartialErrorList one;
  one.push(IgnoreError::unrecognized_file_type("t"));
  // into_error is &&-qualified, so a named list needs std::move; the temporary above does not.
  std::optional<IgnoreError> single = std::move(one).into_error();
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->kind(), IgnoreError::Kind::UnrecognizedFileType) << "one error is handed on as itself";

  PartialErrorList list;
  list.push_if_some(std::nullopt);
  list.push_if_some(not_found());
  list.push_unless_io(std::nullopt);
  list.push_unless_io(not_found().at_line("f", 2));  // an unreadable line stays silent
  list.push_unless_io(IgnoreError::partial({not_found(), not_found()}));  // not I/O as a whole
  list.push_unless_io(IgnoreError::invalid_definition());
  // Kept are the plain not-found error, the Partial of two and the invalid definition. Both empty
  // optionals and the wrapped I/O error are dropped.
  EXPECT_EQ(list.size(), 3u);
  std::optional<IgnoreError> all = std::move(list).into_error();
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->kind(), IgnoreError::Kind::Partial);
  EXPECT_EQ(all->errors().size(), 3u);
  // A Partial pushed into the list stays nested in its place rather than being flattened.
  EXPECT_EQ(all->errors()[1].kind(), IgnoreError::Kind::Partial);
}

}  // namespace
}  // namespace zk::ignore
