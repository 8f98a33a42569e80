// Reading published vectors for the cipher tests: hex strings, the
// Wycheproof JSON files and the "NAME = value" records of the NIST-style
// text files. A missing file is a test failure, not a skip.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef QZ_VECTORS_DIR
#define QZ_VECTORS_DIR "../shared/vectors"
#endif

namespace vectors {

using bytes = std::vector<unsigned char>;

// Collects hex digits in pairs, high digit first, and skips every other character, so spaces or
// colons between digits do no harm. An odd last digit has no partner and is dropped: "0a:1" gives
// the single byte 0x0a.
inline bytes hex(std::string_view text) {
  bytes out;
  int high = -1;
  for (char ch : text) {
    if (!std::isxdigit(static_cast<unsigned char>(ch))) continue;
    const int value =
        std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : (std::tolower(ch) - 'a' + 10);
    // A value of -1 means that no high digit is waiting. For "1f" the first pass stores 1 and the
    // second pushes 1 << 4 | 15, which is 0x1f.
    if (high < 0) {
      high = value;
    } else {
      out.push_back(static_cast<unsigned char>(high << 4 | value));
      high = -1;
    }
  }
  return out;
}

inline bytes text(std::string_view s) { return bytes(s.begin(), s.end()); }

// The path is taken under QZ_VECTORS_DIR. The check on the stream is an EXPECT, so an unreadable
// file records a failure but the function still returns, with an empty string.
inline std::string read_file(const std::string& relative) {
  const std::string path = std::string(QZ_VECTORS_DIR) + "/" + relative;
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot read " << path;
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// A JSON value: just enough for the Wycheproof files.
struct json {
  // Stays null for a parsed "null" and for the value that operator[] returns for an absent key.
  enum kind_t { null, boolean, number, string, array, object } kind = null;
  double num = 0;
  bool flag = false;
  std::string str;
  std::vector<json> items;
  // Kept in file order rather than in a map, so a repeated key stays in the list and a lookup
  // finds the first one.
  std::vector<std::pair<std::string, json>> members;

  // An absent key, or a value that is not an object, yields a shared null value instead of an
  // error. Chained lookups and loops over items therefore simply find nothing. A found member is
  // returned by reference and lives only as long as its parent.
  const json& operator[](std::string_view key) const {
    for (const auto& [name, value] : members) {
      if (name == key) return value;
    }
    static const json missing;
    return missing;
  }
  int integer() const { return static_cast<int>(num); }
  bytes hex_bytes() const { return hex(str); }
  // Looks through the elements of an array of strings, not through the keys of an object.
  bool has(std::string_view flag_name) const {
    for (const auto& item : items) {
      if (item.str == flag_name) return true;
    }
    return false;
  }
};

class json_parser {
 public:
  // Only a view is kept, so the text must outlive the parser.
  explicit json_parser(std::string_view input) : s_(input) {}

  // Reads one value at pos_ and leaves pos_ just behind it. Arrays and objects call this again for
  // their elements, which relies on that position.
  json parse() {
    skip();
    json value;
    const char ch = s_[pos_];
    if (ch == '{') {
      value.kind = json::object;
      ++pos_;
      // The comma operator skips white space before each test for the closing brace, so an empty
      // object ends at once.
      while (skip(), s_[pos_] != '}') {
        json key = parse();
        skip();
        ++pos_;  // ':'
        value.members.emplace_back(key.str, parse());
        skip();
        if (s_[pos_] == ',') ++pos_;
      }
      ++pos_;
    } else if (ch == '[') {
      value.kind = json::array;
      ++pos_;
      while (skip(), s_[pos_] != ']') {
        value.items.push_back(parse());
        skip();
        if (s_[pos_] == ',') ++pos_;
      }
      ++pos_;
    } else if (ch == '"') {
      value.kind = json::string;
      for (++pos_; s_[pos_] != '"'; ++pos_) {
        // The backslash is dropped and the character after it is taken as it stands, so an escaped
        // quote does not end the string.
        if (s_[pos_] == '\\') ++pos_;
        value.str += s_[pos_];
      }
      ++pos_;
    } else if (s_.substr(pos_, 4) == "true" || s_.substr(pos_, 5) == "false") {
      value.kind = json::boolean;
      value.flag = ch == 't';
      pos_ += value.flag ? 4 : 5;
    } else if (s_.substr(pos_, 4) == "null") {
      pos_ += 4;
    } else {
      value.kind = json::number;
      const size_t start = pos_;
      while (pos_ < s_.size() &&
             (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '-' ||
              s_[pos_] == '.' || s_[pos_] == 'e' || s_[pos_] == 'E' || s_[pos_] == '+')) {
        ++pos_;
      }
      value.num = std::stod(std::string(s_.substr(start, pos_ - start)));
    }
    return value;
  }

 private:
  void skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  std::string_view s_;
  size_t pos_ = 0;
};

inline json wycheproof(const std::string& name) {
  // Held in a named variable because the parser only views it; the returned value owns copies of
  // its strings.
  const std::string content = read_file("wycheproof/" + name);
  return json_parser(content).parse();
}

// Counts of a Wycheproof run, printed so that a run shows what it checked.
struct tally {
  int valid = 0, invalid = 0, acceptable = 0;
  void count(const std::string& result) {
    if (result == "valid") {
      ++valid;
    } else if (result == "invalid") {
      ++invalid;
    } else {
      // Any result other than the two above lands here.
      ++acceptable;
    }
  }
  void report(const std::string& name) const {
    std::printf("%s: %d valid, %d invalid, %d acceptable cases checked\n", name.c_str(), valid,
                invalid, acceptable);
  }
};

// The "NAME = value" records of a NIST-style file (a bare word such as
// FAIL becomes a name with an empty value); each carries the last section
// header ("ENCRYPT", "Taglen = 128") it stands under, as "SECTION".
inline std::vector<std::map<std::string, std::string>> nist_records(const std::string& relative) {
  std::istringstream lines(read_file(relative));
  std::vector<std::map<std::string, std::string>> records;
  std::map<std::string, std::string> current;
  std::string section;
  // Closes the record in progress. The test for empty keeps runs of blank lines or comments from
  // producing records with nothing but a section.
  auto flush = [&] {
    if (!current.empty()) {
      current["SECTION"] = section;
      records.push_back(current);
      current.clear();
    }
  };
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (line.empty() || line[0] == '#') {
      flush();
    } else if (line[0] == '[') {
      // The open record must be closed before the section changes, or it would be stored under the
      // next header.
      flush();
      // For "[ENCRYPT]" the bracket is at index 8, so 7 characters are taken from index 1.
      section = line.substr(1, line.find(']') - 1);
    } else if (const size_t eq = line.find(" = "); eq != std::string::npos) {
      current[line.substr(0, eq)] = line.substr(eq + 3);
    } else if (const size_t bare = line.find(" ="); bare != std::string::npos) {
      // Trailing white space is already gone, so "PT = " arrives as "PT =" and does not match the
      // three-character separator above.
      current[line.substr(0, bare)] = "";
    } else {
      current[line] = "";  // a bare word such as FAIL
    }
  }
  // The last record may end with the file instead of a blank line.
  flush();
  return records;
}

}  // namespace vectors
