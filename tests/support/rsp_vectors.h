// Reading the published vector files: NIST CAVP ".rsp" records and the
// files written in the same "Name = value" form. Records are separated by
// blank lines; a "[Name = value]" line sets a field for the records after it.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace qz_test {

using bytes = std::vector<std::uint8_t>;

inline std::string vectors_path(std::string_view relative) {
  return std::string(QZ_VECTORS_DIR) + "/" + std::string(relative);
}

inline bytes unhex(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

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

using rsp_record = std::map<std::string, std::string>;

inline std::vector<rsp_record> read_rsp(std::string_view relative) {
  std::ifstream in(vectors_path(relative));
  EXPECT_TRUE(in.good()) << "cannot read " << vectors_path(relative);
  std::vector<rsp_record> records;
  rsp_record section, current;
  auto trim = [](std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
  };
  auto flush = [&] {
    if (!current.empty()) {
      rsp_record r = section;
      for (auto& [k, v] : current) r[k] = v;
      records.push_back(std::move(r));
      current.clear();
    }
  };
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    if (line.empty()) {
      flush();
      continue;
    }
    if (line[0] == '#') continue;
    bool bracket = line.front() == '[' && line.back() == ']';
    if (bracket) line = line.substr(1, line.size() - 2);
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (bracket) {
      flush();
      section[key] = value;
    } else {
      current[key] = value;
    }
  }
  flush();
  return records;
}

// The message of a hash record: "Len" is in bits, and the empty message is
// written as "00".
inline bytes rsp_message(const rsp_record& r) {
  bytes msg = unhex(r.at("Msg"));
  msg.resize(std::stoul(r.at("Len")) / 8);
  return msg;
}

}  // namespace qz_test
