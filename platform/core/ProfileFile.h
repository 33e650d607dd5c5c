// One initialisation file (.ini) read once and held for lookups, with the contract of the
// Windows profile-string lookup: section and key compared case-insensitively, values without
// the blanks around them and without one pair of enclosing quotes, the first matching key
// winning, a UTF-8 byte-order mark at the start skipped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

// The file is read as a stream of lines, so that its size alone never refuses it: a large
// file of comments is read like a small one. What it may cost stays bounded all the same:
// - at most kMaxProfileFileBytes are read (a larger file, or a FIFO, is not read at all);
// - of each line the first kMaxProfileLineBytes count, as a value longer than any lookup's
//   buffer is cut by the lookup anyway;
// - at most kMaxProfileKeptBytes of keys and values are kept; the lines after that are lost.
inline constexpr std::size_t kMaxProfileFileBytes = std::size_t{512} << 20;
inline constexpr std::size_t kMaxProfileLineBytes = 4096;
inline constexpr std::size_t kMaxProfileKeptBytes = std::size_t{4} << 20;

class CProfileFile {
 public:
  enum class State {
    kRead,     // every line was read
    kMissing,  // there is no file
    kRefused,  // not a regular file, larger than kMaxProfileFileBytes, or unreadable
    kPartly,   // read, but more keys than kMaxProfileKeptBytes hold: the later ones are lost
  };

  explicit CProfileFile(const std::string& path);

  State GetState() const { return m_state; }
  // The value of key in section; nothing when either is missing.
  std::optional<std::string> Find(const std::string& section, const std::string& key) const;

 private:
  bool Read(const std::string& path);
  void ParseLine(std::string_view line);

  State m_state = State::kMissing;
  std::optional<std::string> m_section;  // keys before the first section belong to none
  std::size_t m_keptBytes = 0;
  // Lower-case section, a NUL, lower-case key -> value.
  std::unordered_map<std::string, std::string> m_mapValues;
};
