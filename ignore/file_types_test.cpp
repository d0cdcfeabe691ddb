// File types: checks over the built-in table (names, globs that compile as
// file-name globs, the rows users rely on, the listing order), --type-add
// definitions as one table, and the verdicts of type choices.
#include "ignore/file_types.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glob/pattern.h"

namespace zk::ignore {
namespace {

// Every built-in type name, in byte order.
constexpr std::string_view kNames[] = {
    "ada", "agda", "aidl", "alire", "amake", "asciidoc", "asm", "asp", "ats", "avro", "awk", "bat", "batch",
    "bazel", "bitbake", "boxlang", "brotli", "buildstream", "bzip2", "c", "cabal", "candid", "carp", "cbor",
    "ceylon", "cfml", "clojure", "cmake", "cmd", "cml", "coffeescript", "config", "container", "coq", "cpp",
    "creole", "crystal", "cs", "csharp", "cshtml", "csproj", "css", "csv", "cuda", "cython", "d", "dart",
    "devicetree", "dhall", "diff", "dita", "docker", "dockercompose", "dts", "dvc", "ebuild", "edn", "elisp",
    "elixir", "elm", "erb", "erlang", "fennel", "fidl", "fish", "flatbuffers", "fortran", "fsharp", "fut", "gap",
    "gdscript", "gleam", "gn", "go", "gprbuild", "gradle", "graphql", "groovy", "gzip", "h", "haml", "hare",
    "haskell", "hbs", "hs", "html", "hurl", "hy", "idris", "janet", "java", "jinja", "jl", "js", "json", "jsonl",
    "julia", "jupyter", "k", "kconfig", "kotlin", "lean", "less", "license", "lilypond", "lisp", "llvm", "lock",
    "log", "lua", "lz4", "lzma", "m4", "make", "mako", "man", "markdown", "matlab", "md", "meson", "minified",
    "mint", "mk", "ml", "mojo", "motoko", "msbuild", "nim", "nix", "objc", "objcpp", "ocaml", "org", "pants",
    "pascal", "pdf", "perl", "php", "pkgbuild", "po", "pod", "postscript", "prolog", "proto", "protobuf", "ps",
    "puppet", "purs", "py", "python", "qmake", "qml", "qrc", "qui", "r", "racket", "raku", "rdoc", "readme",
    "reasonml", "red", "rescript", "robot", "rocq", "rst", "ruby", "rust", "sass", "scala", "scdoc", "seed7", "sh",
    "slim", "smarty", "sml", "solidity", "soy", "spark", "spec", "sql", "ssa", "stylus", "sv", "svelte", "svg",
    "swift", "swig", "systemd", "taskpaper", "tcl", "tex", "texinfo", "textile", "tf", "thrift", "toml", "ts",
    "twig", "txt", "typescript", "typoscript", "typst", "usd", "v", "vala", "vb", "vcl", "verilog", "vhdl", "vim",
    "vimscript", "vue", "webidl", "wgsl", "wiki", "xml", "xz", "yacc", "yaml", "yang", "z", "zig", "zsh", "zstd",
};

// Copies the pieces into strings of their own, so the result can be sorted, used as map keys and
// compared with other lists without depending on the storage behind `list`.
std::vector<std::string> words(std::string_view list) {
  std::vector<std::string> out;
  for (const std::string_view word : split_type_words(list)) out.emplace_back(word);
  return out;
}

// Builds the form the listing tests compare: {"*.py", "*.pyi"} gives "*.py, *.pyi", and an empty
// list gives "". The separator depends on `out` having text already, which works as a first-item
// test as long as the first item is not empty.
std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& item : list) {
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

// The globs of each built-in type, in table order.
std::map<std::string, std::vector<std::string>> default_globs() {
  std::map<std::string, std::vector<std::string>> out;
  for (const DefaultTypeEntry& entry : default_type_entries()) {
    // Both names of a two-name entry get the full glob list, so "py" and "python" become separate
    // keys with equal values. Assignment would let a repeated name silently replace the earlier
    // globs; the name test below rules repeats out.
    for (const std::string& name : words(entry.names)) out[name] = words(entry.globs);
  }
  return out;
}

// Pins the set of names from both ends: the entries must be in order and distinct by first name,
// and all names together must equal kNames exactly. Adding or renaming a built-in type therefore
// means changing kNames, the entry count here and the definition count in the listing test.
TEST(DefaultFileTypes, NamesAreTheListedOnesInEntriesInByteOrder) {
  std::vector<std::string> names;
  std::vector<std::string> first_names;
  std::vector<std::string> two_name_entries;
  for (const DefaultTypeEntry& entry : default_type_entries()) {
    const std::vector<std::string> entry_names = words(entry.names);
    // A fatal check, because front() below needs at least one name.
    ASSERT_TRUE(entry_names.size() == 1 || entry_names.size() == 2) << "entry \"" << entry.names << "\"";
    first_names.push_back(entry_names.front());
    if (entry_names.size() == 2) two_name_entries.push_back(std::string(entry.names));
    names.insert(names.end(), entry_names.begin(), entry_names.end());
  }
  // Counts entries, not names: 219 entries, five of them with two names, make the 224 definitions
  // the listing test expects.
  EXPECT_EQ(default_type_entries().size(), 219u);
  EXPECT_TRUE(std::is_sorted(first_names.begin(), first_names.end()));
  // is_sorted accepts equal neighbours, so this separate step is what rejects two entries with the
  // same first name. It needs the sorted order just checked, since it compares neighbours only.
  EXPECT_EQ(std::adjacent_find(first_names.begin(), first_names.end()), first_names.end());
  EXPECT_EQ(two_name_entries,
            (std::vector<std::string>{"bat batch", "markdown md", "proto protobuf", "py python", "ts typescript"}));
  // Entry order is not name order once second names are included: "markdown md" puts "md" ahead of
  // "matlab". After sorting, a name used both as a first and as a second name would show up as an
  // extra element against kNames.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>(std::begin(kNames), std::end(kNames)));
}

// Checks each glob on its own, so a bad row is reported with its entry and text instead of as one
// failed build of the whole set.
TEST(DefaultFileTypes, GlobsAreDistinctFileNameGlobsThatCompile) {
  std::size_t total = 0;
  for (const DefaultTypeEntry& entry : default_type_entries()) {
    const std::vector<std::string> globs = words(entry.globs);
    total += globs.size();
    EXPECT_FALSE(globs.empty()) << "entry \"" << entry.names << "\" has no glob";
    // Fresh for each entry: a glob may belong to several types, as "*.v" does, but may not be
    // listed twice within one.
    std::set<std::string> seen;
    for (const std::string& glob : globs) {
      EXPECT_FALSE(glob.empty()) << "entry \"" << entry.names << "\": empty glob (doubled space?)";
      EXPECT_TRUE(seen.insert(glob).second) << "entry \"" << entry.names << "\": glob " << glob << " twice";
      // Types are matched against the file name alone, which holds no '/', so a built-in glob with
      // one could never match.
      EXPECT_EQ(glob.find('/'), std::string::npos) << "entry \"" << entry.names << "\": glob " << glob;
      const auto parsed = glob::GlobPatternBuilder(glob).literal_separator(true).build();
      EXPECT_TRUE(parsed.ok()) << "entry \"" << entry.names << "\": glob " << glob << ": "
                               << (parsed.ok() ? "" : parsed.error().display());
    }
  }
  // Sums over entries, so the globs of a two-name entry count once here. The listing test starts
  // from this number and adds the second names' share, so the two must change together.
  EXPECT_EQ(total, 594u);
}

// Guards globs that several languages share. Adding one of them to another type changes which
// files that type claims, so the full list of holders is fixed where it matters.
TEST(DefaultFileTypes, SharedGlobsStayWhereTheyBelong) {
  const std::map<std::string, std::vector<std::string>> types = default_globs();
  // Compares glob text, not what a glob matches, and returns the names in byte order because it
  // walks a std::map.
  const auto holders = [&](std::string_view glob) {
    std::vector<std::string> out;
    for (const auto& [name, globs] : types) {
      if (std::find(globs.begin(), globs.end(), glob) != globs.end()) out.push_back(name);
    }
    return out;
  };
  EXPECT_EQ(holders("*.v"), (std::vector<std::string>{"coq", "rocq", "sv", "v", "verilog"}));
  EXPECT_EQ(holders("*.ts"), (std::vector<std::string>{"ts", "typescript", "typoscript"}));
  // Only types that spell the glob exactly "*.h" count. The types c and cpp write "*.[chH]" and
  // "*.[ChH]", so they are not holders here although they match "a.h" too.
  EXPECT_GE(holders("*.h").size(), 3u);
  EXPECT_EQ(types.at("lua"), std::vector<std::string>{"*.lua"});
  // These two are separate entries, not one entry with two names, so nothing but this check keeps
  // their globs equal.
  EXPECT_EQ(types.at("vim"), types.at("vimscript"));
}

// Fixes whole rows, so that a glob added, dropped or moved in one of these types fails here even
// if it still compiles and is distinct.
TEST(DefaultFileTypes, TellingRowsAreExact) {
  struct Row {
    std::string_view name;
    std::string_view globs;
  };
  const Row rows[] = {
      {"bat", "*.bat"},
      {"batch", "*.bat"},
      {"c", "*.[chH] *.[chH].in *.cats"},
      {"cpp", "*.[ChH] *.cc *.[ch]pp *.[ch]xx *.hh *.inl *.[ChH].in *.cc.in *.[ch]pp.in *.[ch]xx.in *.hh.in"},
      {"cmake", "*.cmake CMakeLists.txt"},
      {"container", "*Containerfile* *Dockerfile*"},
      {"docker", "*Dockerfile*"},
      {"dockercompose", "docker-compose.yml docker-compose.*.yml"},
      {"go", "*.go"},
      {"h", "*.h *.hh *.hpp"},
      {"kconfig", "Kconfig Kconfig.*"},
      {"license",
       "COPYING COPYING[.-]* COPYRIGHT COPYRIGHT[.-]* EULA EULA[.-]* licen[cs]e licen[cs]e.* LICEN[CS]E "
       "LICEN[CS]E[.-]* *[.-]LICEN[CS]E* NOTICE NOTICE[.-]* PATENTS PATENTS[.-]* UNLICEN[CS]E UNLICEN[CS]E[.-]* "
       "agpl[.-]* gpl[.-]* lgpl[.-]* AGPL-*[0-9]* APACHE-*[0-9]* BSD-*[0-9]* CC-BY-* GFDL-*[0-9]* GNU-*[0-9]* "
       "GPL-*[0-9]* LGPL-*[0-9]* MIT-*[0-9]* MPL-*[0-9]* OFL-*[0-9]*"},
      {"lua", "*.lua"},
      {"make",
       "[Gg][Nn][Uu]makefile [Mm]akefile [Gg][Nn][Uu]makefile.am [Mm]akefile.am [Gg][Nn][Uu]makefile.in "
       "[Mm]akefile.in Makefile.* *.mk *.mak"},
      {"man", "*.[0-9lnpx] *.[0-9][cEFMmpSx]"},
      {"markdown", "*.markdown *.md *.mdown *.mdwn *.mkd *.mkdn *.mdx"},
      {"md", "*.markdown *.md *.mdown *.mdwn *.mkd *.mkdn *.mdx"},
      {"minified", "*.min.html *.min.css *.min.js"},
      {"proto", "*.proto"},
      {"protobuf", "*.proto"},
      {"py", "*.py *.pyi"},
      {"python", "*.py *.pyi"},
      {"readme", "README* *README"},
      {"sh",
       ".env .login .logout .profile profile .bash_login bash_login .bash_logout bash_logout .bash_profile "
       "bash_profile .bashrc bashrc *.bashrc .cshrc *.cshrc .kshrc *.kshrc .tcshrc .zshenv zshenv .zlogin zlogin "
       ".zlogout zlogout .zprofile zprofile .zshrc zshrc *.bash *.csh *.env *.ksh *.sh *.tcsh *.zsh"},
      {"ts", "*.ts *.tsx *.cts *.mts"},
      {"typescript", "*.ts *.tsx *.cts *.mts"},
      {"typoscript", "*.typoscript *.ts"},
      {"v", "*.v *.vsh"},
      {"vim", "*.vim .vimrc .gvimrc vimrc gvimrc _vimrc _gvimrc"},
      {"vimscript", "*.vim .vimrc .gvimrc vimrc gvimrc _vimrc _gvimrc"},
      {"zstd", "*.zst *.zstd"},
  };
  const std::map<std::string, std::vector<std::string>> types = default_globs();
  // The sizes of the two longest rows are stated apart from their text, so a glob lost both from
  // the table and from the expected row is still noticed.
  EXPECT_EQ(types.at("license").size(), 31u);
  EXPECT_EQ(types.at("sh").size(), 36u);
  for (const Row& row : rows) {
    const auto it = types.find(std::string(row.name));
    // Fatal, since the next line dereferences the iterator.
    ASSERT_NE(it, types.end()) << "no type " << row.name;
    // Compares in table order, unsorted, so reordering a row's globs fails too. That order is what
    // a deciding definition shows, while definitions() sorts it away.
    EXPECT_EQ(it->second, words(row.globs)) << "type " << row.name;
  }
}

// The listing: one line per definition, sorted by name, globs sorted.
TEST(DefaultFileTypes, DefinitionsAreSortedForTheListing) {
  FileTypeMatcherBuilder builder;
  builder.add_defaults();
  const std::vector<FileTypeDefinition> definitions = builder.definitions();
  // One definition per name, so 224 rather than the 219 entries. It has to be fatal: the loop
  // below indexes kNames by position and would run past its end if there were more definitions
  // than names.
  ASSERT_EQ(definitions.size(), 224u);
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    EXPECT_EQ(definitions[i].name, kNames[i]);
    EXPECT_TRUE(std::is_sorted(definitions[i].globs.begin(), definitions[i].globs.end())) << definitions[i].name;
  }
  // Returns a text instead of failing when the type is absent, so the comparison that called it
  // reports the mismatch with the expected line beside it.
  const auto line_of = [&](std::string_view name) {
    for (const FileTypeDefinition& definition : definitions) {
      if (definition.name == name) return definition.name + ": " + joined(definition.globs);
    }
    return std::string("no type");
  };
  EXPECT_EQ(line_of("py"), "py: *.py, *.pyi");
  // Shows that the sort is by byte and not by table order: '*' comes before 'M', and 'M' before
  // '['. The table itself starts this row with "[Gg][Nn][Uu]makefile".
  EXPECT_EQ(line_of("make"),
            "make: *.mak, *.mk, Makefile.*, [Gg][Nn][Uu]makefile, [Gg][Nn][Uu]makefile.am, "
            "[Gg][Nn][Uu]makefile.in, [Mm]akefile, [Mm]akefile.am, [Mm]akefile.in");
  EXPECT_EQ(line_of("bat"), "bat: *.bat");
  EXPECT_EQ(line_of("batch"), "batch: *.bat");

  // The built matcher lists the same definitions; selecting every type
  // compiles every glob into one set.
  builder.select("all");
  auto built = builder.build();
  ASSERT_TRUE(built.ok()) << built.error().display();
  // The matcher keeps the sorted listing, not the order in which globs were added, so the two
  // lists compare equal without further sorting.
  EXPECT_EQ(built.value().definitions(), definitions);
  // Every name holds its entry's globs: the second names add 15.
  EXPECT_EQ(built.value().glob_count(), 594u + 15u);
}

// A matcher over the built-in types that selects `type`.
FileTypeMatcher selecting(std::string_view type) {
  FileTypeMatcherBuilder builder;
  builder.add_defaults().select(type);
  auto built = builder.build();
  // ASSERT macros return without a value and cannot be used in a function that returns one. The
  // failure is recorded instead and an empty matcher returned; its answer is None, so the caller's
  // expectations fail as well rather than pass by accident.
  if (!built.ok()) ADD_FAILURE() << built.error().display();
  return built.ok() ? std::move(built).value() : FileTypeMatcher::empty();
}

// Usual file names find their type.
TEST(DefaultFileTypes, UsualFileNamesAreOfTheirType) {
  struct Row {
    std::string_view type;
    std::string_view files;
  };
  // Each file must be claimed by the row's type alone. For type c, "X.H" matches "*.[chH]" and
  // "config.h.in" matches "*.[chH].in"; a type may appear in two rows, as haskell does.
  const Row rows[] = {
      {"c", "main.c util.h X.H config.h.in"},
      {"cpp", "a.cpp b.cc c.hpp d.cxx e.hh f.C g.inl"},
      {"rust", "lib.rs"},
      {"go", "main.go"},
      {"py", "setup.py stubs.pyi"},
      {"js", "app.js view.jsx lib.mjs old.cjs"},
      {"ts", "app.ts view.tsx x.mts y.cts"},
      {"java", "Main.java"},
      {"kotlin", "App.kt build.gradle.kts"},
      {"ruby", "app.rb Gemfile Rakefile x.gemspec"},
      {"sh", "run.sh .bashrc .profile x.zsh"},
      {"make", "Makefile makefile GNUmakefile rules.mk Makefile.am"},
      {"cmake", "CMakeLists.txt zk.cmake"},
      {"markdown", "README.md notes.markdown"},
      {"yaml", "ci.yml config.yaml"},
      {"toml", "Cargo.toml Cargo.lock"},
      {"json", "package.json"},
      {"html", "index.html old.htm"},
      {"css", "site.css site.scss"},
      {"docker", "Dockerfile Dockerfile.dev"},
      {"license", "LICENSE COPYING LICENSE-MIT license.txt"},
      {"readme", "README README.txt"},
      {"man", "ls.1 grep.1p"},
      {"xml", "pom.xml schema.xsd"},
      {"sql", "schema.sql"},
      {"lua", "init.lua"},
      {"haskell", "Main.hs"},
      {"swift", "App.swift"},
      {"zig", "build.zig"},
      {"csharp", "Program.cs build.csx"},
      {"cs", "Program.cs script.csx"},
      {"bazel", "BUILD BUILD.bazel MODULE.bazel WORKSPACE WORKSPACE.bazel defs.bzl .bazelrc"},
      {"sv", "top.sv pkg.svh defines.vh"},
      {"swig", "module.i std.swg"},
      {"haskell", "Bind.chs Types.hsc"},
      {"graphql", "schema.graphql query.gql"},
      {"fortran", "legacy.for solver.f90 kernel.F"},
      {"php", "index.php"},
      {"perl", "script.pl Module.pm"},
      {"tex", "paper.tex refs.bib"},
      {"vim", ".vimrc x.vim"},
      {"gzip", "a.tar.gz b.tgz"},
  };
  for (const Row& row : rows) {
    // One matcher per row with a single selection, so no other type can be the one that claims the
    // file.
    const FileTypeMatcher matcher = selecting(row.type);
    for (const std::string& file : words(row.files)) {
      // The directory prefix makes each row also depend on the matcher taking the file name out of
      // the path: "src/Makefile" must match the glob "[Mm]akefile".
      const TypeVerdict verdict = matcher.matched("src/" + file, false);
      EXPECT_TRUE(verdict.is_whitelist()) << "type " << row.type << ", file " << file;
      // Reached after a failed expectation too, since EXPECT does not stop the test, and then
      // there may be no deciding type to read.
      if (verdict.decider() != nullptr) {
        EXPECT_EQ(verdict.decider()->name, row.type);
      }
    }
  }
}

// Files of another language or format are not claimed by a type that merely
// sits beside it: hardware headers are not C headers, module-definition
// files are not interface files.
TEST(DefaultFileTypes, FilesOfOtherKindsAreNotOfTheType) {
  struct Row {
    std::string_view type;
    std::string_view files;
  };
  // With one type selected, a file that none of its globs match is ignored. For type c, "a.cc"
  // stays out because the class in "*.[chH]" takes exactly one character after the dot.
  const Row rows[] = {
      {"sv", "stdio.h dpi.c"},
      {"swig", "exports.def"},
      {"lisp", "Main.jl build.sc"},
      {"jupyter", "package.json"},
      {"c", "a.cpp a.cc"},
  };
  for (const Row& row : rows) {
    const FileTypeMatcher matcher = selecting(row.type);
    for (const std::string& file : words(row.files)) {
      const TypeVerdict verdict = matcher.matched("src/" + file, false);
      // None would be wrong here as well: it would mean that the selection had no effect on the
      // file.
      EXPECT_TRUE(verdict.is_ignore()) << "-t " << row.type << ": expected " << file << " ignored, came "
                                       << (verdict.is_none() ? "none" : "whitelist");
    }
  }
}

// Each row gives one value to add_definition and compares the resulting globs of the named type,
// or the word "invalid", so accepted and refused shapes are checked by the same loop.
TEST(FileTypeMatcherBuilder, AddDefinitionTable) {
  struct Row {
    std::string_view text;
    // The sorted globs of the row's name afterwards, or "invalid" for
    // InvalidDefinition.
    std::string_view after;
  };
  const Row rows[] = {
      {"foo:*.foo", "*.foo"},
      {"foo:*.{a,b}", "*.{a,b}"},
      {"foo:[a", "[a"},  // not compiled until chosen
      {"go:*.gotmpl", "*.go *.gotmpl"},
      {"foo:include:go", "*.go"},
      {"foo:include:go,lua", "*.go *.lua"},
      {"go:include:lua", "*.go *.lua"},
      {"go:include:go", "*.go *.go"},
      {"\xd1\x82\xd0\xb8\xd0\xbf:*.x", "*.x"},  // Cyrillic letters
      {"\xe5\x90\x8d\xe5\x89\x8d:*.x", "*.x"},  // Han ideographs
      {"x\xc2\xb2:*.x", "*.x"},                 // superscript two, a number
      {"X9:*.x", "*.x"},
      {"", "invalid"},
      {"foo", "invalid"},
      {":", "invalid"},
      {":*.foo", "invalid"},
      {"foo:", "invalid"},
      {"foo:inc:go", "invalid"},
      {"foo:Include:go", "invalid"},
      {"foo:include:", "invalid"},
      {":include:go", "invalid"},
      {"foo::go", "invalid"},
      {"foo:include:nope", "invalid"},
      {"foo:include:go, lua", "invalid"},  // pieces are not trimmed
      {"foo:include:go,", "invalid"},
      {"foo:include:go,nope", "invalid"},  // nothing added
      {"foo:include:go:lua", "invalid"},
      {"a:b:c:d", "invalid"},
      {"foo+bar:*.x", "invalid"},
      {"foo-bar:*.x", "invalid"},
      {"foo_bar:*.x", "invalid"},
      {"foo bar:*.x", "invalid"},
      {"foo\xff:*.x", "invalid"},
      {"all:*.x", "invalid"},
      {"all:include:go", "invalid"},
  };
  for (const Row& row : rows) {
    // A new builder for each row, seeded with two types, keeps rows independent. The seeds give
    // the include forms something to name and let the "go" rows show appending: "go:*.gotmpl"
    // leaves "*.go" in place.
    FileTypeMatcherBuilder builder;
    ASSERT_TRUE(builder.add("go", "*.go").ok());
    ASSERT_TRUE(builder.add("lua", "*.lua").ok());
    const platform::Result<void, IgnoreError> added = builder.add_definition(row.text);
    std::string came;
    if (!added.ok()) {
      // The kind and the message are the same for every refused shape, including an include of an
      // undefined type and the reserved name "all".
      EXPECT_EQ(added.error().kind(), IgnoreError::Kind::InvalidDefinition) << "text \"" << row.text << "\"";
      EXPECT_EQ(added.error().display(), "invalid definition (format is type:glob, e.g., html:*.html)");
      came = "invalid";
    } else {
      // The name ends at the first ':' in both the plain and the include form, so "foo:include:go"
      // is looked up as "foo".
      const std::string_view name = row.text.substr(0, row.text.find(':'));
      // Stands if the call reported success but no such type exists afterwards; it equals no
      // expected text, so the row fails.
      came = "undefined";
      for (const FileTypeDefinition& definition : builder.definitions()) {
        if (definition.name == name) came = joined(definition.globs);
      }
    }
    // definitions() sorts the globs; the order added is checked below.
    EXPECT_EQ(came, row.after == "invalid" ? std::string("invalid") : joined(words(row.after)))
        << "text \"" << row.text << "\"";
  }
}

// Included globs keep their order, after the globs the name had.
TEST(FileTypeMatcherBuilder, IncludeAppendsInOrderOrNothing) {
  FileTypeMatcherBuilder builder;
  // "*.zz" is added before "*.aa" on purpose: a sorted result would differ from the added order
  // and be caught.
  for (const std::string_view text : {"b:*.zz", "b:*.aa", "c:*.mm", "new:*.y"}) {
    ASSERT_TRUE(builder.add_definition(text).ok()) << text;
  }
  ASSERT_TRUE(builder.add_definition("new:include:b,c").ok());
  // Here "c" is defined and "nope" is not. If names were appended as they were read, "*.mm" would
  // be added before the failure and appear twice in the final list.
  EXPECT_FALSE(builder.add_definition("new:include:c,nope").ok());
  // The same for a name that does not exist yet: the failed call must not leave an empty type
  // behind, which the second build confirms by not recognizing "fresh".
  EXPECT_FALSE(builder.add_definition("fresh:include:c,nope").ok());
  builder.select("new");
  auto matcher = builder.build();
  ASSERT_TRUE(matcher.ok()) << matcher.error().display();
  // The order is read through the deciding definition, because definitions() would return the
  // globs sorted.
  const TypeVerdict verdict = matcher.value().matched("x.y", false);
  ASSERT_TRUE(verdict.is_whitelist());
  ASSERT_NE(verdict.decider(), nullptr);
  EXPECT_EQ(verdict.decider()->globs, (std::vector<std::string>{"*.y", "*.zz", "*.aa", "*.mm"}));

  // build() is const and leaves the builder usable, so a further choice can be added and a second
  // matcher attempted.
  builder.select("fresh");
  auto failed = builder.build();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().display(), "unrecognized file type: fresh");
}

// A type that includes itself appends a copy of the globs it had, however
// many: the list it reads from is not the one that grows.
TEST(FileTypeMatcherBuilder, IncludingItselfAppendsItsGlobsOnce) {
  FileTypeMatcherBuilder builder;
  // The last text starts with three globs in b and appends 3 + 1 + 3, giving ten. If the second
  // "b" read the list already grown by the first two names, it would append seven and the result
  // would hold fourteen.
  for (const std::string_view text : {"b:*.zz", "b:*.aa", "b:*.mm", "c:*.c", "b:include:b,c,b"}) {
    ASSERT_TRUE(builder.add_definition(text).ok()) << text;
  }
  builder.select("b");
  auto matcher = builder.build();
  ASSERT_TRUE(matcher.ok()) << matcher.error().display();
  const TypeVerdict verdict = matcher.value().matched("x.zz", false);
  ASSERT_NE(verdict.decider(), nullptr);
  EXPECT_EQ(verdict.decider()->globs, (std::vector<std::string>{"*.zz", "*.aa", "*.mm", "*.zz", "*.aa", "*.mm",
                                                                "*.c", "*.zz", "*.aa", "*.mm"}));
}

TEST(FileTypeMatcherBuilder, AddChecksTheNameOnly) {
  FileTypeMatcherBuilder builder;
  // "all" is refused as a type name because select() and negate() take it to mean every defined
  // type.
  EXPECT_FALSE(builder.add("all", "*.x").ok());
  EXPECT_FALSE(builder.add("a.b", "*.x").ok());
  // Neither a '/' nor an unclosed '[' is refused at this point; a glob's syntax is first judged
  // when its type is chosen and built.
  EXPECT_TRUE(builder.add("ab", "*.x/y").ok());
  EXPECT_TRUE(builder.add("ab", "[").ok());
  // The count shows that the two refused names left no type behind, and being fatal it also guards
  // the index below.
  ASSERT_EQ(builder.definitions().size(), 1u);
  EXPECT_EQ(builder.definitions()[0].globs, (std::vector<std::string>{"*.x/y", "["}));
}

// The verdict's kind, and the deciding type's name when there is one.
std::string verdict_of(const FileTypeMatcher& matcher, std::string_view path, bool is_dir = false) {
  const TypeVerdict verdict = matcher.matched(path, is_dir);
  std::string out = verdict.is_none() ? "none" : verdict.is_ignore() ? "ignore" : "whitelist";
  // Separates the two ways to be ignored: "ignore rust" means a negated type matched, while plain
  // "ignore" means a selection exists and nothing matched.
  if (verdict.decider() != nullptr) out += " " + verdict.decider()->name;
  return out;
}

// A matcher over the built-in types with `choices` applied in order: "+x"
// selects x, "-x" negates it, "~x" clears it.
FileTypeMatcher matcher_of(std::vector<std::string_view> choices) {
  FileTypeMatcherBuilder builder;
  builder.add_defaults();
  for (const std::string_view choice : choices) {
    // Needs a non-empty choice: the first character is the action and the rest the name.
    const std::string_view name = choice.substr(1);
    if (choice.front() == '+') builder.select(name);
    if (choice.front() == '-') builder.negate(name);
    // Clearing acts on the definitions at once, while the choices are looked up in build().
    // Clearing a type that is chosen by name therefore makes the build fail, whichever of the two
    // comes first.
    if (choice.front() == '~') builder.clear(name);
  }
  auto built = builder.build();
  if (!built.ok()) ADD_FAILURE() << built.error().display();
  return built.ok() ? std::move(built).value() : FileTypeMatcher::empty();
}

TEST(FileTypeMatcher, TheLaterChoiceDecides) {
  struct Row {
    std::vector<std::string_view> choices;
    std::string_view path;
    std::string_view verdict;
  };
  // Traced for {"+c", "-h"}: "a.h" matches "*.[chH]" of the first choice and "*.h" of the second,
  // so the later one gives "ignore h". "a.c" matches only the first and stays "whitelist c". How
  // specific a glob is plays no part.
  const Row rows[] = {
      {{}, "a.rs", "none"},
      {{"+rust"}, "a.rs", "whitelist rust"},
      {{"+rust"}, "a.go", "ignore"},
      {{"-rust"}, "a.rs", "ignore rust"},
      {{"-rust"}, "a.go", "none"},
      {{"+rust", "-rust"}, "a.rs", "ignore rust"},
      {{"-rust", "+rust"}, "a.rs", "whitelist rust"},
      {{"+rust", "+rust"}, "a.rs", "whitelist rust"},
      // Both match "a.h": the later one decides.
      {{"+c", "+cpp"}, "a.h", "whitelist cpp"},
      {{"+cpp", "+c"}, "a.h", "whitelist c"},
      {{"+c", "-h"}, "a.h", "ignore h"},
      {{"+c", "-h"}, "a.c", "whitelist c"},
      {{"-h", "+c"}, "a.h", "whitelist c"},
      // Only the file name is matched.
      {{"+rust"}, "src/main.rs", "whitelist rust"},
      {{"+rust"}, "./src/main.rs", "whitelist rust"},
      {{"+rust"}, "x.rs/main.txt", "ignore"},
      {{"+rust"}, "src/main.rs/", "whitelist rust"},
      {{"+rust"}, "src/main.rs/.", "whitelist rust"},
      {{"+make"}, "sub/Makefile", "whitelist make"},
      // A path without a file name.
      {{"+rust"}, "", "ignore"},
      {{"+rust"}, "/", "ignore"},
      {{"+rust"}, ".", "ignore"},
      {{"+rust"}, "..", "ignore"},
      {{"+rust"}, "src/..", "ignore"},
      {{"-rust"}, "src/..", "none"},
      // Case matters.
      {{"+c"}, "a.H", "whitelist c"},
      {{"+c"}, "a.C", "ignore"},
      {{"+rust"}, "a.RS", "ignore"},
      {{"+cpp"}, "a.C", "whitelist cpp"},
      // "all" selects every type: files of no type are unwanted.
      {{"+all"}, "a.rs", "whitelist rust"},
      {{"+all"}, "a.unknownext", "ignore"},
      {{"-all"}, "a.rs", "ignore rust"},
      {{"-all"}, "a.unknownext", "none"},
      {{"+all", "-rust"}, "a.rs", "ignore rust"},
  };
  for (const Row& row : rows) {
    std::string choices;
    for (const std::string_view choice : row.choices) choices += std::string(choice) + " ";
    // Builds a new matcher from the built-in table for each row, so choices never carry over from
    // one row to the next.
    EXPECT_EQ(verdict_of(matcher_of(row.choices), row.path), row.verdict)
        << "choices [" << choices << "], path \"" << row.path << "\"";
  }
}

TEST(FileTypeMatcher, DirectoriesAreNeverDecided) {
  const FileTypeMatcher select = matcher_of({"+rust"});
  EXPECT_EQ(verdict_of(select, "src", true), "none");
  // The name matches "*.rs", yet the answer is None. Deciding a directory by its name could keep a
  // walk from reaching the files below it.
  EXPECT_EQ(verdict_of(select, "x.rs", true), "none");
  EXPECT_EQ(verdict_of(matcher_of({"-rust"}), "x.rs", true), "none");
  EXPECT_EQ(verdict_of(FileTypeMatcher::empty(), "x.rs"), "none");
  EXPECT_FALSE(FileTypeMatcher::empty().any_select());
  // definitions() returns a reference into the temporary matcher, which lives until the end of the
  // statement, so it may be used here but not stored.
  EXPECT_TRUE(FileTypeMatcher::empty().definitions().empty());
}

TEST(FileTypeMatcher, AllIsTheTypesDefinedWhenMet) {
  FileTypeMatcherBuilder builder;
  ASSERT_TRUE(builder.add_definition("foo:*.foo").ok());
  ASSERT_TRUE(builder.add_definition("bar:*.bar").ok());
  // "all" is expanded immediately into one choice per type, in name order: bar, then foo. The word
  // itself is not stored as a choice, so baz, defined afterwards, is not selected.
  builder.select("all");
  ASSERT_TRUE(builder.add_definition("baz:*.baz").ok());
  EXPECT_EQ(builder.choices(), (std::vector<TypeChoice>{{TypeChoice::Kind::Select, "bar"},
                                                        {TypeChoice::Kind::Select, "foo"}}));
  auto built = builder.build();
  ASSERT_TRUE(built.ok()) << built.error().display();
  EXPECT_EQ(verdict_of(built.value(), "x.foo"), "whitelist foo");
  // baz is defined but not chosen, so its glob is not in the set and the file falls under the rule
  // for unmatched files.
  EXPECT_EQ(verdict_of(built.value(), "x.baz"), "ignore");
  // The listing covers the defined types, chosen or not.
  EXPECT_EQ(built.value().definitions().size(), 3u);
}

TEST(FileTypeMatcher, ClearingRemovesTheType) {
  FileTypeMatcherBuilder builder;
  // Clearing an undefined name changes nothing, and selecting the cleared name is accepted here;
  // the error comes from build().
  builder.add_defaults().clear("rust").clear("never-defined").select("rust");
  auto built = builder.build();
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().kind(), IgnoreError::Kind::UnrecognizedFileType);
  EXPECT_EQ(built.error().display(), "unrecognized file type: rust");

  FileTypeMatcherBuilder redefined;
  redefined.add_defaults().clear("rust");
  ASSERT_TRUE(redefined.add_definition("rust:*.rlib").ok());
  redefined.select("rust");
  auto matcher = redefined.build();
  ASSERT_TRUE(matcher.ok()) << matcher.error().display();
  EXPECT_EQ(verdict_of(matcher.value(), "a.rlib"), "whitelist rust");
  // The old globs are gone, not merely added to: "rust" now holds "*.rlib" alone.
  EXPECT_EQ(verdict_of(matcher.value(), "a.rs"), "ignore");

  FileTypeMatcherBuilder unknown;
  // A negated name must be defined as well, so a misspelled exclusion is reported instead of
  // having no effect.
  unknown.add_defaults().negate("nosuchtype");
  auto failed = unknown.build();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().display(), "unrecognized file type: nosuchtype");
}

TEST(FileTypeMatcher, GlobsCompileOnlyWhenChosen) {
  FileTypeMatcherBuilder builder;
  ASSERT_TRUE(builder.add_definition("bad:[a").ok());
  ASSERT_TRUE(builder.add_definition("slash:a/b").ok());
  ASSERT_TRUE(builder.add_definition("good:*.good").ok());
  // "bad" is defined but left unchosen, so its unclosed class does not stop this build.
  builder.select("good").select("slash");
  auto built = builder.build();
  ASSERT_TRUE(built.ok()) << built.error().display();
  // A glob with "/" never matches a file name.
  EXPECT_EQ(verdict_of(built.value(), "a/b"), "ignore");
  EXPECT_EQ(verdict_of(built.value(), "x.good"), "whitelist good");

  // Negating a type compiles its globs just as selecting does. The matcher built above is
  // immutable and unaffected by this later choice.
  builder.negate("bad");
  auto failed = builder.build();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), IgnoreError::Kind::Glob);
  // The message names the glob, which tells the user which definition to look at among those
  // chosen.
  EXPECT_EQ(failed.error().display(), "error parsing glob '[a': unclosed character class; missing ']'");

  // Backslash is no escape and empty alternates are off.
  FileTypeMatcherBuilder options;
  ASSERT_TRUE(options.add_definition("w:a\\*").ok());
  ASSERT_TRUE(options.add_definition("e:x.{a,}").ok());
  options.select("w").select("e");
  auto with_options = options.build();
  ASSERT_TRUE(with_options.ok()) << with_options.error().display();
  EXPECT_EQ(verdict_of(with_options.value(), "a\\*"), "ignore");
  // The glob "x.{a,}" still compiles, but its empty branch adds no match: "x.a" is claimed through
  // the first branch and "x." is left unmatched.
  EXPECT_EQ(verdict_of(with_options.value(), "x.a"), "whitelist e");
  EXPECT_EQ(verdict_of(with_options.value(), "x."), "ignore");
}

}  // namespace
}  // namespace zk::ignore
