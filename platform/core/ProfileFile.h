// One initialisation file (.ini) read once and held for lookups, with the contract of the
// Windows profile-string lookup: section and key compared case-insensitively, values without
// the blanks around them and without one pair of enclosing quotes, the first matching key
// winning, a UTF-8 byte-order mark at the start skipped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

// Far larger than any language file the program ships (about 10 KB each): a larger file is not
// read, so that a runaway or planted one cannot take the start's memory and time.
inline constexpr std::size_t kMaxProfileFileBytes = 1024 * 1024;

class CProfileFile {
 public:
  // Reads the file at path; one that is missing, not a regular file or larger than
  // kMaxProfileFileBytes holds no keys.
  explicit CProfileFile(const std::string& path);

  // True when the file was read.
  bool IsRead() const { return m_bRead; }
  // The value of key in section; nothing when either is missing.
  std::optional<std::string> Find(const std::string& section, const std::string& key) const;

 private:
  void Parse(const std::string& text);

  bool m_bRead = false;
  // Lower-case section, a NUL, lower-case key -> value.
  std::unordered_map<std::string, std::string> m_mapValues;
};
