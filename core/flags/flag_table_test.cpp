// The flag table against its rows written out independently (one line per
// flag: type, long name, short letter, alias, negation, placeholder,
// category, completion kind, choices) and against the properties that hold
// across the table: counts, distinct names, categories and completion kinds.

#include "core/flags/flag_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zk::core::flags {
namespace {

// Eight bars split a row into nine fields, and an empty field keeps its bar:
// "MaxDepth|max-depth|d|maxdepth||NUM|Filter|Other|" has letter d, alias maxdepth, no negation,
// placeholder NUM and no choices. The rows are written out rather than derived from the table, so
// an unintended edit there shows up as a difference; an intended one must be made here too, at the
// same position.
const char* const kRows[] = {
      "Regexp|regexp|e|||PATTERN|Input|Other|",
      "File|file|f|||PATTERNFILE|Input|Filename|",
      "AfterContext|after-context|A|||NUM|Output|Other|",
      "BeforeContext|before-context|B|||NUM|Output|Other|",
      "Binary|binary|||no-binary||Filter|Other|",
      "BlockBuffered|block-buffered|||no-block-buffered||Output|Other|",
      "ByteOffset|byte-offset|b||no-byte-offset||Output|Other|",
      "CaseSensitive|case-sensitive|s||||Search|Other|",
      "Color|color||||WHEN|Output|Other|never,auto,always,ansi",
      "Colors|colors||||COLOR_SPEC|Output|Other|",
      "Column|column|||no-column||Output|Other|",
      "Context|context|C|||NUM|Output|Other|",
      "ContextSeparator|context-separator|||no-context-separator|SEPARATOR|Output|Other|",
      "Count|count|c||||OutputModes|Other|",
      "CountMatches|count-matches|||||OutputModes|Other|",
      "Crlf|crlf|||no-crlf||Search|Other|",
      "Debug|debug|||||Logging|Other|",
      "DfaSizeLimit|dfa-size-limit||||NUM+SUFFIX?|Search|Other|",
      "Encoding|encoding|E||no-encoding|ENCODING|Search|Encoding|",
      "Engine|engine||||ENGINE|Search|Other|default,pcre2,auto",
      "FieldContextSeparator|field-context-separator||||SEPARATOR|Output|Other|",
      "FieldMatchSeparator|field-match-separator||||SEPARATOR|Output|Other|",
      "Files|files|||||OtherBehaviors|Other|",
      "FilesWithMatches|files-with-matches|l||||OutputModes|Other|",
      "FilesWithoutMatch|files-without-match|||||OutputModes|Other|",
      "FixedStrings|fixed-strings|F||no-fixed-strings||Search|Other|",
      "Follow|follow|L||no-follow||Filter|Other|",
      "Generate|generate||||KIND|OtherBehaviors|Other|man,complete-bash,complete-zsh,complete-fish,complete-powershell",
      "Glob|glob|g|||GLOB|Filter|Other|",
      "GlobCaseInsensitive|glob-case-insensitive|||no-glob-case-insensitive||Filter|Other|",
      "Heading|heading|||no-heading||Output|Other|",
      "Help|help|h||||Output|Other|",
      "Hidden|hidden|.||no-hidden||Filter|Other|",
      "HostnameBin|hostname-bin||||COMMAND|Output|Executable|",
      "HyperlinkFormat|hyperlink-format||||FORMAT|Output|Other|",
      "IGlob|iglob||||GLOB|Filter|Other|",
      "IgnoreCase|ignore-case|i||||Search|Other|",
      "IgnoreFile|ignore-file||||PATH|Filter|Filename|",
      "IgnoreFileCaseInsensitive|ignore-file-case-insensitive|||no-ignore-file-case-insensitive||Filter|Other|",
      "IncludeZero|include-zero|||no-include-zero||Output|Other|",
      "InvertMatch|invert-match|v||no-invert-match||Search|Other|",
      "JSON|json|||no-json||OutputModes|Other|",
      "LineBuffered|line-buffered|||no-line-buffered||Output|Other|",
      "LineNumber|line-number|n||||Output|Other|",
      "LineNumberNo|no-line-number|N||||Output|Other|",
      "LineRegexp|line-regexp|x||||Search|Other|",
      "MaxColumns|max-columns|M|||NUM|Output|Other|",
      "MaxColumnsPreview|max-columns-preview|||no-max-columns-preview||Output|Other|",
      "MaxCount|max-count|m|||NUM|Search|Other|",
      "MaxDepth|max-depth|d|maxdepth||NUM|Filter|Other|",
      "MaxFilesize|max-filesize||||NUM+SUFFIX?|Filter|Other|",
      "Mmap|mmap|||no-mmap||Search|Other|",
      "Multiline|multiline|U||no-multiline||Search|Other|",
      "MultilineDotall|multiline-dotall|||no-multiline-dotall||Search|Other|",
      "NoConfig|no-config|||||OtherBehaviors|Other|",
      "NoIgnore|no-ignore|||ignore||Filter|Other|",
      "NoIgnoreDot|no-ignore-dot|||ignore-dot||Filter|Other|",
      "NoIgnoreExclude|no-ignore-exclude|||ignore-exclude||Filter|Other|",
      "NoIgnoreFiles|no-ignore-files|||ignore-files||Filter|Other|",
      "NoIgnoreGlobal|no-ignore-global|||ignore-global||Filter|Other|",
      "NoIgnoreMessages|no-ignore-messages|||ignore-messages||Logging|Other|",
      "NoIgnoreParent|no-ignore-parent|||ignore-parent||Filter|Other|",
      "NoIgnoreVcs|no-ignore-vcs|||ignore-vcs||Filter|Other|",
      "NoMessages|no-messages|||messages||Logging|Other|",
      "NoRequireGit|no-require-git|||require-git||Filter|Other|",
      "NoUnicode|no-unicode|||unicode||Search|Other|",
      "Null|null|0||||Output|Other|",
      "NullData|null-data|||||Search|Other|",
      "OneFileSystem|one-file-system|||no-one-file-system||Filter|Other|",
      "OnlyMatching|only-matching|o||||Output|Other|",
      "PathSeparator|path-separator||||SEPARATOR|Output|Other|",
      "Passthru|passthru||passthrough|||Output|Other|",
      "PCRE2|pcre2|P||no-pcre2||Search|Other|",
      "PCRE2Version|pcre2-version|||||OtherBehaviors|Other|",
      "Pre|pre|||no-pre|COMMAND|Input|Executable|",
      "PreGlob|pre-glob||||GLOB|Input|Other|",
      "Pretty|pretty|p||||Output|Other|",
      "Quiet|quiet|q||||Output|Other|",
      "RegexSizeLimit|regex-size-limit||||NUM+SUFFIX?|Search|Other|",
      "Replace|replace|r|||REPLACEMENT|Output|Other|",
      "SearchZip|search-zip|z||no-search-zip||Input|Other|",
      "SmartCase|smart-case|S||||Search|Other|",
      "Sort|sort||||SORTBY|Output|Other|none,path,modified,accessed,created",
      "Sortr|sortr||||SORTBY|Output|Other|none,path,modified,accessed,created",
      "Stats|stats|||no-stats||Logging|Other|",
      "StopOnNonmatch|stop-on-nonmatch|||||Search|Other|",
      "Text|text|a||no-text||Search|Other|",
      "Threads|threads|j|||NUM|Search|Other|",
      "Trace|trace|||||Logging|Other|",
      "Trim|trim|||no-trim||Output|Other|",
      "Type|type|t|||TYPE|Filter|Filetype|",
      "TypeNot|type-not|T|||TYPE|Filter|Filetype|",
      "TypeAdd|type-add||||TYPESPEC|Filter|Other|",
      "TypeClear|type-clear||||TYPE|Filter|Other|",
      "TypeList|type-list|||||OtherBehaviors|Other|",
      "Unrestricted|unrestricted|u||||Filter|Other|",
      "Version|version|V||||OtherBehaviors|Other|",
      "Vimgrep|vimgrep|||||Output|Other|",
      "WithFilename|with-filename|H||||Output|Other|",
      "WithFilenameNo|no-filename|I||||Output|Other|",
      "WordRegexp|word-regexp|w||||Search|Other|",
      "AutoHybridRegex|auto-hybrid-regex|||no-auto-hybrid-regex||Search|Other|",
      "NoPcre2Unicode|no-pcre2-unicode|||pcre2-unicode||Search|Other|",
      "SortFiles|sort-files|||no-sort-files||Output|Other|",
};

// Spells the enumerator as the rows do, "OutputModes", and not as help_category_name does,
// "output-modes"; SectionNames tests that function.
std::string_view category_word(HelpCategory category) {
  switch (category) {
    case HelpCategory::Input: return "Input";
    case HelpCategory::Search: return "Search";
    case HelpCategory::Filter: return "Filter";
    case HelpCategory::Output: return "Output";
    case HelpCategory::OutputModes: return "OutputModes";
    case HelpCategory::Logging: return "Logging";
    case HelpCategory::OtherBehaviors: return "OtherBehaviors";
  }
  // Reached for a value that no case names. No row has "?" as its category, so such a flag fails
  // its comparison.
  return "?";
}

std::string_view completion_word(CompletionKind kind) {
  switch (kind) {
    case CompletionKind::Other: return "Other";
    case CompletionKind::Filename: return "Filename";
    case CompletionKind::Executable: return "Executable";
    case CompletionKind::Filetype: return "Filetype";
    case CompletionKind::Encoding: return "Encoding";
  }
  return "?";
}

// Renders a flag, through its public accessors, in the format of kRows. For Color it starts with
// "Color|color|", adds three bars for the missing letter, alias and negation, then
// "WHEN|Output|Other|" and last "never,auto,always,ansi". The bars are added whether or not a
// field has content, which keeps later fields in their places.
std::string row_of(const Flag& flag) {
  std::string row = flag.debug() + "|" + std::string(flag.long_form()) + "|";
  if (flag.short_letter()) row += *flag.short_letter();
  row += "|";
  // The comma goes before each entry but the first, so one alias stands alone and an empty list
  // leaves the field empty.
  for (std::size_t i = 0; i < flag.alias_list().size(); ++i) row += (i ? "," : "") + std::string(flag.alias_list()[i]);
  // value_or("") turns a missing negation or placeholder into an empty field, where reading the
  // empty optional directly would be undefined.
  row += "|" + std::string(flag.negation_form().value_or("")) + "|" + std::string(flag.value_placeholder().value_or(""));
  row += "|" + std::string(category_word(flag.help_category())) + "|" +
         std::string(completion_word(flag.completion_kind())) + "|";
  for (std::size_t i = 0; i < flag.allowed_values().size(); ++i) {
    row += (i ? "," : "") + std::string(flag.allowed_values()[i]);
  }
  return row;
}

TEST(FlagTable, EveryRowInTableOrder) {
  // Has to be an ASSERT: the loop below indexes kRows up to kFlagCount, so with fewer rows it
  // would read past the end.
  ASSERT_EQ(std::size(kRows), kFlagCount);
  // EXPECT lets the loop go on after a mismatch. If a flag is inserted in the table alone, the
  // rows after it differ too, so the lowest index reported is the place to look.
  for (std::size_t i = 0; i < kFlagCount; ++i) EXPECT_EQ(row_of(flag_table()[i]), kRows[i]) << "table index " << i;
}

// Ties is_boolean_switch to value_placeholder flag by flag, then fixes the number of switches and
// the set of placeholder names. The set drops repeats, so the 35 value flags come down to 18
// names.
TEST(FlagTable, SwitchesAndPlaceholders) {
  std::size_t switches = 0;
  std::set<std::string_view> placeholders;
  for (const Flag& flag : flag_table()) {
    EXPECT_EQ(flag.is_boolean_switch(), !flag.value_placeholder().has_value()) << flag.debug();
    if (flag.is_boolean_switch()) ++switches;
    if (flag.value_placeholder()) placeholders.insert(*flag.value_placeholder());
  }
  EXPECT_EQ(switches, 69u);
  // A new flag that reuses a name such as NUM leaves this set alone; a newly coined or misspelt
  // placeholder fails here.
  EXPECT_EQ(placeholders, (std::set<std::string_view>{"PATTERN", "PATTERNFILE", "NUM", "NUM+SUFFIX?", "WHEN",
                                                      "COLOR_SPEC", "SEPARATOR", "ENCODING", "ENGINE", "KIND", "GLOB",
                                                      "COMMAND", "FORMAT", "PATH", "TYPE", "TYPESPEC", "REPLACEMENT",
                                                      "SORTBY"}));
}

// Counts each long name, alias and negation while also putting it in a set, which keeps one of
// each; equal totals at the end therefore mean no duplicates. The same pass collects the short
// letters and lists the flags that have an alias, or a negation together with a value.
TEST(FlagTable, NamesAreDistinctAndNegationsFollowTheNoRule) {
  std::set<std::string_view> long_names;
  std::set<char> letters;
  std::size_t names = 0;
  std::size_t negations = 0;
  std::vector<std::string_view> value_flags_with_negation;
  std::vector<std::string> aliased;
  for (const Flag& flag : flag_table()) {
    long_names.insert(flag.long_form());
    ++names;
    for (std::string_view alias : flag.alias_list()) {
      long_names.insert(alias);
      ++names;
      aliased.push_back(flag.debug());
    }
    if (auto negation = flag.negation_form()) {
      long_names.insert(*negation);
      ++names;
      ++negations;
      const std::string no = "no-";
      // The prefix may stand on either side. Binary passes by the first half, as "no-" + "binary"
      // is its negation; NoIgnore passes by the second, as "no-" + "ignore" is its long name.
      EXPECT_TRUE(*negation == no + std::string(flag.long_form()) || no + std::string(*negation) == flag.long_form())
          << flag.debug() << " is negated by " << *negation;
      if (!flag.is_boolean_switch()) value_flags_with_negation.push_back(flag.long_form());
    }
    if (flag.short_letter()) {
      // insert reports false in second when the letter is already there, so the failure falls on
      // the later of the two flags and prints the letter.
      EXPECT_TRUE(letters.insert(*flag.short_letter()).second) << "short letter " << *flag.short_letter();
    }
  }
  // Both sides are 148 here: 104 long names, 2 aliases and 42 negations. A duplicate would raise
  // names but not the size of the set.
  EXPECT_EQ(long_names.size(), names);
  EXPECT_EQ(letters.size(), 41u);
  EXPECT_EQ(negations, 42u);
  // These three take a value when named directly and have a negation as well. The vector is in
  // table order (rows 12, 18 and 74), so moving a row can change it.
  EXPECT_EQ(value_flags_with_negation, (std::vector<std::string_view>{"context-separator", "encoding", "pre"}));
  EXPECT_EQ(aliased, (std::vector<std::string>{"MaxDepth", "Passthru"}));
}

// Sorts the flags by section, by completion kind and by whether they have choices, and checks the
// form of both texts on the way. Kinds are recorded just when they differ from Other, so the lists
// below name the exceptions.
TEST(FlagTable, CategoriesAndCompletionKinds) {
  std::map<HelpCategory, int> per_category;
  std::map<CompletionKind, std::vector<std::string>> per_kind;
  std::vector<std::string> with_choices;
  for (const Flag& flag : flag_table()) {
    ++per_category[flag.help_category()];
    if (flag.completion_kind() != CompletionKind::Other) per_kind[flag.completion_kind()].push_back(flag.debug());
    if (!flag.allowed_values().empty()) with_choices.push_back(flag.debug());
    std::string_view summary = flag.summary_line();
    // The test for an empty summary comes first, because back() and [0] need a character to read.
    // The deprecated prefix has its own branch since "(" is not a capital letter.
    EXPECT_TRUE(!summary.empty() && summary.back() == '.' &&
                ((summary[0] >= 'A' && summary[0] <= 'Z') || summary.starts_with("(DEPRECATED) ")))
        << flag.debug() << ": " << summary;
    std::string_view description = flag.long_description();
    // The size test asks for at least one character between the two newlines; a lone "\n" is both
    // front and back and would otherwise pass.
    EXPECT_TRUE(description.size() > 2 && description.front() == '\n' && description.back() == '\n')
        << flag.debug();
  }
  // The seven numbers add up to 104, so moving a flag to another section changes two of them and
  // adding a flag changes one.
  EXPECT_EQ(per_category[HelpCategory::Input], 5);
  EXPECT_EQ(per_category[HelpCategory::Search], 24);
  EXPECT_EQ(per_category[HelpCategory::Filter], 24);
  EXPECT_EQ(per_category[HelpCategory::Output], 35);
  EXPECT_EQ(per_category[HelpCategory::OutputModes], 5);
  EXPECT_EQ(per_category[HelpCategory::Logging], 5);
  EXPECT_EQ(per_category[HelpCategory::OtherBehaviors], 6);
  // Indexing the map with a kind that no flag has creates an empty list, so a lost kind fails the
  // comparison instead of throwing.
  EXPECT_EQ(per_kind[CompletionKind::Filename], (std::vector<std::string>{"File", "IgnoreFile"}));
  EXPECT_EQ(per_kind[CompletionKind::Executable], (std::vector<std::string>{"HostnameBin", "Pre"}));
  EXPECT_EQ(per_kind[CompletionKind::Filetype], (std::vector<std::string>{"Type", "TypeNot"}));
  EXPECT_EQ(per_kind[CompletionKind::Encoding], (std::vector<std::string>{"Encoding"}));
  EXPECT_EQ(with_choices, (std::vector<std::string>{"Color", "Engine", "Generate", "Sort", "Sortr"}));
}

// Picks out single rows by index where a value is easily got wrong, such as "PCRE2", "JSON" and
// "IGlob", whose capitals do not follow from the long names.
TEST(FlagTable, EdgeCases) {
  const auto table = flag_table();
  EXPECT_EQ(table[72].debug(), "PCRE2");
  EXPECT_EQ(table[41].debug(), "JSON");
  EXPECT_EQ(table[35].debug(), "IGlob");
  EXPECT_EQ(table[99].debug(), "WithFilenameNo");
  std::string appended = "<";
  // The "<" put in beforehand must survive, which shows that the call appends and does not
  // overwrite.
  table[2].append_debug(appended);
  EXPECT_EQ(appended, "<AfterContext");
  EXPECT_EQ(table[32].short_letter(), '.');
  // The character '0' is a real short letter, unlike '\0', which stands for none. Comparing the
  // optional itself with a char fails cleanly when it is empty.
  EXPECT_EQ(table[66].short_letter(), '0');
  EXPECT_FALSE(table[9].short_letter().has_value());
  // An ASSERT, since the next line reads element 0 and needs it to exist.
  ASSERT_EQ(table[49].alias_list().size(), 1u);
  EXPECT_EQ(table[49].alias_list()[0], "maxdepth");
  EXPECT_EQ(table[64].negation_form(), "require-git");
  EXPECT_EQ(table[18].negation_form(), "no-encoding");
  // LineNumber is turned off by a flag of its own, LineNumberNo at index 44, so it has no
  // negation.
  EXPECT_FALSE(table[43].negation_form().has_value());
  EXPECT_EQ(table[50].value_placeholder(), "NUM+SUFFIX?");
  EXPECT_EQ(table[17].value_placeholder(), "NUM+SUFFIX?");
  EXPECT_EQ(table[78].value_placeholder(), "NUM+SUFFIX?");
  EXPECT_EQ(table[31].help_category(), HelpCategory::Output);
  EXPECT_EQ(table[96].help_category(), HelpCategory::OtherBehaviors);
  EXPECT_EQ(table[73].help_category(), HelpCategory::OtherBehaviors);
}

TEST(FlagTable, SectionNames) {
  const char* const names[] = {"input", "search", "filter", "output", "output-modes", "logging", "other-behaviors"};
  // The cast from 0 to 6 relies on the enumerators being numbered in the order of this list, so it
  // tests their order as well as the names. Adding a section means extending both the list and the
  // 7.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(help_category_name(static_cast<HelpCategory>(i)), names[i]);
}

}  // namespace
}  // namespace zk::core::flags
