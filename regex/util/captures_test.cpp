// Capture-group layouts: the worked two-pattern example, the edge cases of
// single and many patterns, every error kind, and `Captures` reading only
// the matching pattern's slots.
#include "regex/util/captures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::regex::util {
namespace {

// Each call makes a new string, so the duplicate tests compare names by text and not by shared
// pointer.
GroupName name(const char* text) { return std::make_shared<const std::string>(text); }

using Patterns = std::vector<std::vector<GroupName>>;

// ASSERT macros need a function returning void, so a failure is recorded and an empty layout
// returned; the test goes on and its later expectations may fail as well.
GroupInfo build(const Patterns& patterns) {
  auto info = GroupInfo::new_(patterns);
  if (!info.ok()) ADD_FAILURE() << "expected a layout, got " << info.error().debug();
  return info.ok() ? info.value() : GroupInfo();
}

// The counterpart for layouts that must be refused. If one is accepted, the failure is recorded
// and a default error keeps the caller running.
GroupInfoError build_error(const Patterns& patterns) {
  auto info = GroupInfo::new_(patterns);
  if (info.ok()) {
    ADD_FAILURE() << "expected an error, got " << info.value().debug();
    return {};
  }
  return info.error();
}

const PatternID P0 = PatternID::must(0);
const PatternID P1 = PatternID::must(1);

// Two patterns take implicit slots 0 to 3. The explicit groups 1 and 2 of pattern 0 follow in 4 to
// 7, and pattern 1 has an empty range at 8.
TEST(GroupInfo, TwoPatternExample) {
  // Pattern 0: groups 0, 1 and 2 (named x); pattern 1: group 0 only.
  GroupInfo info = build({{nullptr, nullptr, name("x")}, {nullptr}});
  EXPECT_EQ(info.pattern_len(), 2u);
  EXPECT_EQ(info.group_len(P0), 3u);
  EXPECT_EQ(info.group_len(P1), 1u);
  EXPECT_EQ(info.slot_len(), 8u);
  EXPECT_EQ(info.implicit_slot_len(), 4u);
  EXPECT_EQ(info.explicit_slot_len(), 4u);
  EXPECT_EQ(info.slot(P0, 0), 0u);
  EXPECT_EQ(info.slot(P1, 0), 2u);
  EXPECT_EQ(info.slots(P0, 1), std::make_pair(std::size_t{4}, std::size_t{5}));
  EXPECT_EQ(info.slots(P0, 2), std::make_pair(std::size_t{6}, std::size_t{7}));
  // Valid group indexes end below the group count: 3 for pattern 0 and 1 for pattern 1.
  EXPECT_EQ(info.slot(P0, 3), std::nullopt);
  EXPECT_EQ(info.slot(P1, 1), std::nullopt);
  // A pattern index past the end has a group count of 0, so even group 0 has no slot.
  EXPECT_EQ(info.slot(PatternID::must(2), 0), std::nullopt);
  EXPECT_EQ(info.group_len(PatternID::must(2)), 0u);
  EXPECT_EQ(info.to_index(P0, "x"), 2u);
  EXPECT_EQ(info.to_index(P1, "x"), std::nullopt);
  EXPECT_EQ(info.debug(), "GroupInfo { slot_ranges: [(4, 8), (8, 8)], names: [[None, None, \"x\"], [None]] }");
  // 80 + 2 * (8 + 48 + 24) + (16 + 16 + 2 * (1 + 16) + 4) + 16.
  EXPECT_EQ(info.memory_usage(), 80u + 160u + 86u);
}

TEST(GroupInfo, SingleAndManyPatternsWithoutExplicitGroups) {
  GroupInfo single = GroupInfo::new_single_unnamed_group();
  EXPECT_EQ(single.pattern_len(), 1u);
  EXPECT_EQ(single.group_len(P0), 1u);
  EXPECT_EQ(single.slot_len(), 2u);
  EXPECT_EQ(single.explicit_slot_len(), 0u);
  EXPECT_EQ(single.debug(), "GroupInfo { slot_ranges: [(2, 2)], names: [[None]] }");
  EXPECT_EQ(single.memory_usage(), 80u + 80u + 16u);

  GroupInfo three = build({{nullptr}, {nullptr}, {nullptr}});
  EXPECT_EQ(three.slot_len(), 6u);
  // With no explicit groups, all ranges are empty and sit at 6, just after the two implicit slots
  // of each of the three patterns. slot_len still finds the total there.
  EXPECT_EQ(three.debug(), "GroupInfo { slot_ranges: [(6, 6), (6, 6), (6, 6)], names: [[None], [None], [None]] }");

  // Building from an empty list succeeds and gives no slots, like the default constructor.
  GroupInfo none = build({});
  EXPECT_EQ(none.pattern_len(), 0u);
  EXPECT_EQ(none.slot_len(), 0u);
  EXPECT_EQ(none.explicit_slot_len(), 0u);
  EXPECT_EQ(GroupInfo().slot_len(), 0u);
}

// With one pattern the explicit slots start at 2, so group g starts at 2 + 2 * (g - 1) = 2g.
// Captures::get_group relies on this when it skips the layout lookup.
TEST(GroupInfo, SinglePatternGroupsUseSlotsTwoG) {
  GroupInfo info = build({{nullptr, nullptr, nullptr, nullptr}});
  for (std::size_t g = 0; g < 4; ++g) EXPECT_EQ(info.slot(P0, g), 2 * g) << "group " << g;
}

TEST(GroupInfo, SameNameInTwoPatternsIsAllowed) {
  GroupInfo info = build({{nullptr, name("n")}, {nullptr, name("n")}});
  EXPECT_EQ(info.to_index(P0, "n"), 1u);
  EXPECT_EQ(info.to_index(P1, "n"), 1u);
  // Slots 0 to 3 are implicit and 4 and 5 belong to group 1 of pattern 0, so the same group of
  // pattern 1 starts at 6.
  EXPECT_EQ(info.slot(P1, 1), 6u);
}

TEST(GroupInfo, Errors) {
  struct Case {
    const char* name;
    Patterns patterns;
    const char* debug;
  };
  // The first case has a valid pattern ahead of the bad one, which shows that the error carries
  // the position of the failing pattern. In the duplicate case an unnamed group separates the two
  // equal names, so the check is not limited to neighbours.
  const std::vector<Case> cases = {
      {"empty group list", {{nullptr}, {}}, "GroupInfoError { kind: MissingGroups { pattern: PatternID(1) } }"},
      {"named group 0", {{name("a")}}, "GroupInfoError { kind: FirstMustBeUnnamed { pattern: PatternID(0) } }"},
      {"duplicate name", {{nullptr, name("x"), nullptr, name("x")}},
       "GroupInfoError { kind: Duplicate { pattern: PatternID(0), name: \"x\" } }"},
  };
  for (const Case& c : cases) EXPECT_EQ(build_error(c.patterns).debug(), c.debug) << c.name;
  // The fields are checked directly too, since callers can read them without going through the
  // text.
  GroupInfoError duplicate = build_error({{nullptr, name("x"), name("x")}});
  EXPECT_EQ(duplicate.kind, GroupInfoError::Kind::Duplicate);
  EXPECT_EQ(duplicate.name, "x");
}

// The counts that overflow the bound need lists of a billion groups, too
// large for a test; their debug forms are checked here.
TEST(GroupInfo, TooManyDebugForms) {
  GroupInfoError error;
  error.kind = GroupInfoError::Kind::TooManyPatterns;
  // This is one above the largest accepted index, so the conversion fails and supplies a real
  // inner error.
  error.err = PatternID::new_(2147483647).error();
  EXPECT_EQ(error.debug(),
            "GroupInfoError { kind: TooManyPatterns { err: PatternIDError(SmallIndexError { attempted: 2147483647 }) "
            "} }");
  GroupInfoError groups;
  groups.kind = GroupInfoError::Kind::TooManyGroups;
  groups.pattern = PatternID::must(2);
  groups.minimum = 5;
  EXPECT_EQ(groups.debug(), "GroupInfoError { kind: TooManyGroups { pattern: PatternID(2), minimum: 5 } }");
}

// Equality means the same record, not the same contents: a second layout built from identical
// input is unequal.
TEST(GroupInfo, CopiesShareOneRecord) {
  GroupInfo info = GroupInfo::new_single_unnamed_group();
  GroupInfo copy = info;
  EXPECT_EQ(copy, info);
  EXPECT_FALSE(GroupInfo::new_single_unnamed_group() == info);
}

TEST(Captures, GroupsOfTheMatchingPattern) {
  Captures caps(build({{nullptr, nullptr, name("x")}, {nullptr}}));
  ASSERT_EQ(caps.slots().size(), 8u);
  EXPECT_FALSE(caps.is_match());
  EXPECT_EQ(caps.get_group(0), std::nullopt);
  EXPECT_EQ(caps.get_match(), std::nullopt);

  // The span is a view of the slots inside caps, so these writes are what get_group reads. Slots 2
  // and 3 of pattern 1 and slots 6 and 7 of group 2 stay 0.
  auto slots = caps.slots_mut();
  slots[0] = slot_of(2);
  slots[1] = slot_of(9);
  slots[4] = slot_of(3);
  slots[5] = slot_of(5);
  caps.set_pattern(P0);
  EXPECT_TRUE(caps.is_match());
  EXPECT_EQ(caps.pattern(), P0);
  EXPECT_EQ(caps.get_group(0), (SearchSpan{2, 9}));
  EXPECT_EQ(caps.get_group(1), (SearchSpan{3, 5}));
  EXPECT_EQ(caps.get_group(2), std::nullopt) << "group 2 took no part";
  EXPECT_EQ(caps.get_group(3), std::nullopt) << "pattern 0 has three groups";
  EXPECT_EQ(caps.get_match(), PatternMatch(P0, SearchSpan{2, 9}));
  EXPECT_EQ(caps.debug(), "Captures { pattern: PatternID(0), slots: [3, 10, 0, 0, 4, 6, 0, 0] }");

  // Pattern 1 reads its own implicit slots, not pattern 0's stale ones.
  caps.set_pattern(P1);
  // Pattern 1 looks at slots 2 and 3, which are absent.
  EXPECT_EQ(caps.get_group(0), std::nullopt);
  // Here the cause is different: pattern 1 has no group 1, so the layout gives no slot, although
  // slots 4 and 5 are filled.
  EXPECT_EQ(caps.get_group(1), std::nullopt);
  caps.set_pattern(std::nullopt);
  EXPECT_EQ(caps.get_group(1), std::nullopt) << "stale slots are not read without a pattern";
}

TEST(Captures, SinglePatternGroupBeyondTheListIsAbsent) {
  Captures caps(build({{nullptr, nullptr}}));
  auto slots = caps.slots_mut();
  // Slot i holds offset i, so no slot is absent and a missing group below can come only from the
  // bounds checks.
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = slot_of(i);
  caps.set_pattern(P0);
  EXPECT_EQ(caps.get_group(1), (SearchSpan{2, 3}));
  // Group 2 would start at slot 4, just past the four slots of this layout.
  EXPECT_EQ(caps.get_group(2), std::nullopt);
  // An index this large is turned away before it is doubled.
  EXPECT_EQ(caps.get_group(std::size_t{1} << 62), std::nullopt);
}

// Offset 0 is stored as 1, which keeps a match at the very start distinct from an absent slot.
TEST(Captures, SlotValues) {
  EXPECT_EQ(slot_of(0), 1u);
  EXPECT_EQ(slot_offset(0), std::nullopt);
  EXPECT_EQ(slot_offset(slot_of(41)), 41u);
}

}  // namespace
}  // namespace zk::regex::util
