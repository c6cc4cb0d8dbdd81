// A property-list tree in the terms tests/DO Duvuvu/Core/data/plistlib-tree.py
// prints python3's plistlib's reading in, so that a test sees whether the
// engine's reader and plistlib read a file alike. For binaries that link the
// engine's core and define DUVUVU_TESTS_DIR.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Memory.h"
#include "PlistTag.h"
#include "TestSupport.h"

namespace testsupport {

namespace plisttrees {

inline std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Backslash, tab and the line ends written out, one line a node.
inline std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

inline std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t from = text.find_first_not_of(blanks);
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(blanks) - from + 1);
}

// Text that names no number stays as it is, marked, so it cannot match.
inline std::string IntegerShown(const std::string& text) {
  std::string digits = Trimmed(text);
  std::string sign;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    if (digits[0] == '-') sign = "-";
    digits.erase(0, 1);
  }
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return "not a number: " + text;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  return digits == "0" ? digits : sign + digits;
}

inline std::string RealShown(const std::string& text) {
  const std::string number = Trimmed(text);
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (number.empty() || *end != '\0') return "not a number: " + text;
  char shown[64];
  std::snprintf(shown, sizeof shown, "%.17g", value);
  return shown;
}

inline void Dump(const PlistTag* tag, int depth, std::string* out) {
  const std::string type = Text(tag->type);
  std::string value = Text(tag->value);
  if (type == "integer")
    value = IntegerShown(value);
  else if (type == "real")
    value = RealShown(value);
  else if (type == "date")
    value = Trimmed(value);
  else if (type == "data")
    value = tag->data ? std::string(tag->data, static_cast<size_t>(GetPtrBlockSize(tag->data))) : "";
  *out += std::to_string(depth) + " " + type + " [" + Shown(Text(tag->name)) + "] = [" + Shown(value) + "]\n";
  for (UInt32 i = 0; i < tag->child.count; ++i) Dump(tag->child.data[i], depth + 1, out);
}

}  // namespace plisttrees

// The engine's tree as the script prints plistlib's: integers and reals as
// the numbers their text names, dates without the white space around them,
// and text with backslash, tab and line ends shown escaped.
inline std::string ComparableTree(const PlistTag* root) {
  std::string out;
  plisttrees::Dump(root, 0, &out);
  return out;
}

// Each file's part of the script's output for the paths, where a folder
// stands for the files in it in name order: expected trees in all. Empty,
// with *failure empty, where python3 is not installed.
inline std::vector<std::string> PlistlibTrees(const std::vector<std::string>& paths, size_t expected,
                                              std::string* failure) {
  const PlistlibResult result =
      RunPython(std::string(DUVUVU_TESTS_DIR) + "/DO Duvuvu/Core/data/plistlib-tree.py", paths);
  std::vector<std::string> trees;
  if (!result.available || result.status != 0) {
    *failure = result.available ? result.out : "";
    return trees;
  }
  for (size_t at = 0; at < result.out.size();) {
    const size_t line = result.out.find('\n', at);
    if (result.out.compare(at, 3, "== ") == 0)
      trees.emplace_back();
    else if (!trees.empty())
      trees.back() += result.out.substr(at, line - at + 1);
    at = line == std::string::npos ? result.out.size() : line + 1;
  }
  if (trees.size() != expected)
    *failure = "plistlib read " + std::to_string(trees.size()) + " files:\n" + result.out.substr(0, 4000);
  return trees;
}

}  // namespace testsupport
