// Test support: runs a Python check of JSON output (json_check.py for the
// JSON writer, json_lines_check.py for the JSON printer) over a file of
// cases, so JSON text is compared with Python's json module.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "printer/json.h"

namespace zk::printer::testing {

struct JsonCheckRun {
  bool python_available = false;
  bool passed = false;
  std::string output;
};

inline std::string hex_of(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0xF];
  }
  return hex;
}

// Appends the script's token form of `value`: n, u<decimal>, s<hex>,
// a<count> and the elements, o<count> and k<hex> before each member's value.
// It walks the value itself, independently of the writer under test (the
// test values are shallow, so it recurses).
inline void describe_json(const JsonValue& value, std::string& tokens) {
  switch (value.kind()) {
    case JsonValue::Kind::Null: tokens += "n,"; break;
    case JsonValue::Kind::Unsigned: tokens += "u" + std::to_string(value.as_unsigned()) + ","; break;
    case JsonValue::Kind::String: tokens += "s" + hex_of(value.as_string()) + ","; break;
    case JsonValue::Kind::Array:
      tokens += "a" + std::to_string(value.elements().size()) + ",";
      for (const JsonValue& element : value.elements()) describe_json(element, tokens);
      break;
    case JsonValue::Kind::Object:
      tokens += "o" + std::to_string(value.members().size()) + ",";
      for (const auto& [key, member] : value.members()) {
        tokens += "k" + hex_of(key) + ",";
        describe_json(member, tokens);
      }
      break;
  }
}

// The case line of `value`: its token form and both layouts as written.
inline std::string json_case_line(const JsonValue& value) {
  std::string tokens;
  describe_json(value, tokens);
  tokens.pop_back();
  return "J " + tokens + " " + hex_of(to_json_text(value, JsonLayout::Compact)) + " " +
         hex_of(to_json_text(value, JsonLayout::Indented)) + "\n";
}

// Writes `cases` (lines in the script's case format) to a temporary file and
// runs the script (json_check.py unless another is named) over it.
inline JsonCheckRun run_json_check(const std::string& cases, const char* script = ZK_PRINTER_JSON_CHECK) {
  JsonCheckRun run;
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) return run;
  run.python_available = true;
  std::random_device seed;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zk_json_check_" + std::to_string(std::uniform_int_distribution<std::uint64_t>()(seed)));
  std::filesystem::create_directories(dir);
  const auto case_path = dir / "cases.txt";
  const auto output_path = dir / "output.txt";
  std::ofstream(case_path, std::ios::binary) << cases;
  const std::string command = std::string("python3 '") + script + "' '" + case_path.string() +
                              "' > '" + output_path.string() + "' 2>&1";
  run.passed = std::system(command.c_str()) == 0;
  std::ifstream output(output_path, std::ios::binary);
  std::stringstream text;
  text << output.rdbuf();
  run.output = text.str();
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace zk::printer::testing
