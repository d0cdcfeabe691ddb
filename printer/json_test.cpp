// The JSON writer: hand-written layouts and escapes as tables, the streaming
// writer's error handling, and random values and strings compared byte for
// byte with Python's json module (compact against
// json.dumps(v, separators=(",", ":"), ensure_ascii=False), indented against
// json.dumps(v, indent=2, ensure_ascii=False), both parsed back with their
// member order).
#include "printer/json.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "printer/testing/json_check.h"

namespace zk::printer {
namespace {

JsonValue str(std::string s) { return JsonValue::string(std::move(s)); }
JsonValue num(std::uint64_t n) { return JsonValue::unsigned_integer(n); }

// The small containers are finished first and then moved into their parents, so nothing may be
// added to list or inner after its insert. The empty object and array must stay "{}" and "[]" in
// the indented layout too, with no line break inside.
TEST(JsonWriter, LayoutsOfSmallValues) {
  JsonValue nested = JsonValue::object();
  nested.insert("a", num(1));
  JsonValue list = JsonValue::array();
  list.push(JsonValue::null());
  list.push(str("x"));
  list.push(JsonValue::object());
  list.push(JsonValue::array());
  nested.insert("b", std::move(list));
  JsonValue inner = JsonValue::object();
  // 18446744073709551615 is 2^64 - 1, the largest value num can take; a writer that went through a
  // signed integer or a double would print other digits.
  inner.insert("c", num(18446744073709551615u));
  nested.insert("d", std::move(inner));

  struct Case {
    const char* what;
    JsonValue value;
    std::string compact;
    std::string indented;
  };
  const std::vector<Case> cases = {
      {"null", JsonValue::null(), "null", "null"},
      {"zero", num(0), "0", "0"},
      {"string", str("hi"), "\"hi\"", "\"hi\""},
      {"empty object", JsonValue::object(), "{}", "{}"},
      {"empty array", JsonValue::array(), "[]", "[]"},
      {"nested", nested, R"({"a":1,"b":[null,"x",{},[]],"d":{"c":18446744073709551615}})",
       "{\n  \"a\": 1,\n  \"b\": [\n    null,\n    \"x\",\n    {},\n    []\n  ],\n  \"d\": {\n    \"c\": "
       "18446744073709551615\n  }\n}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_json_text(c.value, JsonLayout::Compact), c.compact) << c.what;
    EXPECT_EQ(to_json_text(c.value, JsonLayout::Indented), c.indented) << c.what;
  }
}

TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string text;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"", "\"\""},
      {"\"", "\"\\\"\""},
      {"\\", "\"\\\\\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\0\x01\x0b\x1f", 4), "\"\\u0000\\u0001\\u000b\\u001f\""},
      {"\x7f", "\"\x7f\""},
      {"/", "\"/\""},
      {"é€😀\u2028", "\"é€😀\u2028\""},
      {"a\"b\\c\nd", "\"a\\\"b\\\\c\\nd\""},
  };
  for (const Case& c : cases) {
    // The byte count goes into the message because control bytes in the text may not show on a
    // terminal.
    EXPECT_EQ(to_json_text(str(c.text), JsonLayout::Compact), c.written) << "string of " << c.text.size()
                                                                          << " bytes: " << c.text;
  }
}

// The second insert of "z" overwrites 1 with 3 but keeps the member's first place, so "z" still
// comes before "a".
TEST(JsonValue, ObjectsKeepInsertionOrderAndReplaceInPlace) {
  JsonValue object = JsonValue::object();
  object.insert("z", num(1));
  object.insert("a", num(2));
  object.insert("z", num(3));
  EXPECT_EQ(to_json_text(object, JsonLayout::Compact), R"({"z":3,"a":2})");
  // An assertion rather than an expectation, since the next line dereferences the pointer.
  ASSERT_NE(object.find("a"), nullptr);
  EXPECT_EQ(object.find("a")->as_unsigned(), 2u);
  EXPECT_EQ(object.find("b"), nullptr);
}

// An output that accepts a number of writes and then fails every one.
struct FailingOutput {
  struct Failure {
    // Counted from 1: the number of the write_all call that was refused.
    int write_number;
  };
  int writes_left;
  // Counts refused calls as well, so a write attempted after the failure would show up here.
  int writes = 0;
  std::string text;
  // The count goes up before the check, so with writes_left at 2 the calls 1 and 2 append their
  // bytes and call 3 returns Failure{3}. A refused call leaves text as it was.
  platform::Result<void, Failure> write_all(std::span<const std::uint8_t> bytes) {
    ++writes;
    if (writes_left == 0) return platform::make_err(Failure{writes});
    --writes_left;
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  }
};

TEST(JsonWriter, FirstOutputErrorStopsWritingAndIsReturned) {
  FailingOutput out{2, 0, {}};
  JsonWriter<FailingOutput> writer(out, JsonLayout::Compact);
  writer.begin_object();
  writer.key("type");
  writer.string("begin");
  writer.end_object();
  // The calls before this one give the test no result to look at; the error of the third write has
  // to be kept by the writer until finish returns it.
  const auto result = writer.finish();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().write_number, 3);
  EXPECT_EQ(out.writes, 3) << "no write after the first failure";
  // The two accepted writes carry the brace and the key's opening quote, so this expectation also
  // depends on how the writer splits its output into writes.
  EXPECT_EQ(out.text, "{\"");
}

TEST(JsonWriter, StreamingMatchesValueWriting) {
  std::string streamed;
  struct Out {
    // Points at the test's own string, which is declared before the output and so outlives it.
    std::string* text;
    platform::Result<void, int> write_all(std::span<const std::uint8_t> bytes) {
      text->append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return {};
    }
  } out{&streamed};
  JsonWriter<Out> writer(out, JsonLayout::Indented);
  writer.begin_object();
  writer.key("type");
  writer.string("match");
  writer.key("data");
  writer.begin_object();
  writer.key("lines");
  writer.begin_array();
  writer.unsigned_integer(3);
  writer.null();
  writer.end_array();
  writer.end_object();
  writer.end_object();
  ASSERT_TRUE(writer.finish().ok());

  // Built from the inside out, as each container is moved into the one around it.
  JsonValue lines = JsonValue::array();
  lines.push(num(3));
  lines.push(JsonValue::null());
  JsonValue data = JsonValue::object();
  data.insert("lines", std::move(lines));
  JsonValue message = JsonValue::object();
  message.insert("type", str("match"));
  message.insert("data", std::move(data));
  EXPECT_EQ(streamed, to_json_text(message, JsonLayout::Indented));
}

TEST(JsonWriter, DeepNestingUsesNoCallDepth) {
  JsonValue value = JsonValue::array();
  JsonValue* innermost = &value;
  // Each push returns the stored element, which becomes the next parent. Every array receives just
  // one element, so no later push can move an array that innermost points at. With the outermost
  // array this makes 2001 levels.
  for (int i = 0; i < 2000; ++i) innermost = &innermost->push(JsonValue::array());
  const std::string text = to_json_text(value, JsonLayout::Compact);
  EXPECT_EQ(text, std::string(2001, '[') + std::string(2001, ']'));
}

// Random values for the comparison with Python.
class RandomValues {
 public:
  explicit RandomValues(std::uint64_t seed) : random_(seed) {}

  // Depths 0 to 3 choose among all five kinds; from depth 4 on only null, numbers and strings are
  // left, which bounds the recursion.
  JsonValue value(int depth) {
    switch (pick(depth >= 4 ? 3 : 5)) {
      case 0: return JsonValue::null();
      // About half the numbers use the full 64 bits and the rest stay below 1000, so both long and
      // short digit strings occur.
      case 1: return num(pick(2) ? random_() : random_() % 1000);
      case 2: return str(text());
      case 3: {
        JsonValue array = JsonValue::array();
        for (int i = pick(5); i > 0; --i) array.push(value(depth + 1));
        return array;
      }
      default: {
        JsonValue object = JsonValue::object();
        // Keys may be empty or repeat. A repeated key replaces the earlier value, so the object
        // can end up with fewer members than the loop has rounds, and the written text holds no
        // duplicate names.
        for (int i = pick(5); i > 0; --i) object.insert(text(), value(depth + 1));
        return object;
      }
    }
  }

  // Strings weighted towards what needs escaping: quotes, backslashes,
  // control bytes, DEL, and one- to four-byte UTF-8.
  std::string text() {
    static const std::vector<std::string> pieces = {
        "a", "Z", " ", "\"", "\\", "/", "\x7f", "é", "€", "😀", "\u2028", "\uffff", "{", ":", ","};
    std::string s;
    for (int i = pick(12); i > 0; --i) {
      if (pick(4) == 0) {
        // One piece in four is a control byte from 0x00 to 0x1f, the range that JSON requires to
        // be escaped.
        s += static_cast<char>(pick(0x20));
      } else {
        s += pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
      }
    }
    return s;
  }

 private:
  // Gives 0 to n - 1; n must be above zero, as the remainder by zero is undefined.
  int pick(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  std::mt19937_64 random_;
};

TEST(JsonWriter, AgreesWithPythonOnRandomValues) {
  RandomValues random(26);
  std::string cases;
  for (int i = 0; i < 400; ++i) {
    // All 400 values are gathered into one text so that the checker is run once.
    cases += testing::json_case_line(random.value(0));
  }
  const auto run = testing::run_json_check(cases);
  if (!run.python_available) GTEST_SKIP() << "python3 is not available: the comparison with Python did not run";
  EXPECT_TRUE(run.passed) << run.output;
}

}  // namespace
}  // namespace zk::printer
