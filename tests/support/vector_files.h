// Reading the published vector files (under QZ_VECTORS_DIR): hex strings,
// the NIST CAVP ".rsp" records and the files written in the same form, and
// the Wycheproof JSON files. A missing file is a test failure, not a skip.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz_test {

using bytes = std::vector<std::uint8_t>;

// The bytes of hex digits in either case; any other character, such as
// the spaces that group a long literal, is skipped.
inline bytes unhex(std::string_view text) {
  bytes out;
  int high = -1;
  for (char ch : text) {
    if (!std::isxdigit(static_cast<unsigned char>(ch))) continue;
    const int value =
        std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : (std::tolower(ch) - 'a' + 10);
    if (high < 0) {
      high = value;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  return out;
}

// Lower-case hex, as the vector files write digests.
inline std::string hex(const std::uint8_t* p, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}
inline std::string hex(const bytes& b) { return hex(b.data(), b.size()); }

inline bytes text_bytes(std::string_view s) { return bytes(s.begin(), s.end()); }

inline std::string read_file(std::string_view relative) {
  const std::string path = std::string(QZ_VECTORS_DIR) + "/" + std::string(relative);
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot read " << path;
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// A record of a NIST-style file: its "Name = value" lines (a bare word
// such as FAIL is a name with an empty value), the fields of the
// "[Name = value]" headers above it (its own lines win), and under
// "SECTION" the text of the last header ("ENCRYPT", "Taglen = 128").
// Records end at a blank line, a "#" comment or a header.
using nist_record = std::map<std::string, std::string>;

inline std::vector<nist_record> nist_records(std::string_view relative) {
  std::istringstream lines(read_file(relative));
  std::vector<nist_record> records;
  nist_record headers, current;
  std::string section;
  auto trim = [](std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
    return s;
  };
  auto flush = [&] {
    if (current.empty()) return;
    nist_record r = headers;
    for (auto& [name, value] : current) r[name] = std::move(value);
    r["SECTION"] = section;
    records.push_back(std::move(r));
    current.clear();
  };
  for (std::string line; std::getline(lines, line);) {
    line = trim(line);
    if (line.empty() || line[0] == '#') {
      flush();
      continue;
    }
    const bool header = line[0] == '[';
    if (header) {
      flush();
      section = line = line.substr(1, line.find(']') - 1);
    }
    const size_t eq = line.find('=');
    const std::string name = trim(line.substr(0, eq));
    const std::string value = eq == std::string::npos ? "" : trim(line.substr(eq + 1));
    if (!header) {
      current[name] = value;
    } else if (eq != std::string::npos) {
      headers[name] = value;
    }
  }
  flush();
  return records;
}

// The message of a hash record: "Len" is in bits, and the empty message is
// written as "00".
inline bytes nist_message(const nist_record& r) {
  bytes msg = unhex(r.at("Msg"));
  msg.resize(std::stoul(r.at("Len")) / 8);
  return msg;
}

// A JSON value: just enough for the Wycheproof files.
struct json {
  enum kind_t { null, boolean, number, string, array, object } kind = null;
  double num = 0;
  bool flag = false;
  std::string str;
  std::vector<json> items;
  std::vector<std::pair<std::string, json>> members;

  const json& operator[](std::string_view key) const {
    for (const auto& [name, value] : members) {
      if (name == key) return value;
    }
    static const json missing;
    return missing;
  }
  int integer() const { return static_cast<int>(num); }
  bytes hex_bytes() const { return unhex(str); }
  bool has(std::string_view flag_name) const {
    for (const auto& item : items) {
      if (item.str == flag_name) return true;
    }
    return false;
  }
};

class json_parser {
 public:
  explicit json_parser(std::string_view input) : s_(input) {}

  json parse() {
    skip();
    json value;
    const char ch = s_[pos_];
    if (ch == '{') {
      value.kind = json::object;
      ++pos_;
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
      ++acceptable;
    }
  }
  void report(const std::string& name) const {
    std::printf("%s: %d valid, %d invalid, %d acceptable cases checked\n", name.c_str(), valid,
                invalid, acceptable);
  }
};

}  // namespace qz_test
