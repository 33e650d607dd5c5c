// The settings file of the hardware layer (HLD/Fenrowe.ini): an INI text of
// "[Section]" heads and "Key = value" lines; "#" or ";" at the start of a line begins a
// comment. Sections and keys are case-insensitive; a key may repeat (a list).
// Not thread-safe by itself: the device guards it.
#pragma once

#include <string>
#include <vector>

namespace fenrowe {

class LayerSettings {
 public:
  // A missing file gives empty settings, and so does one that is not a regular file of at most
  // kMaxSmallFileBytes: Problem() then says why.
  static LayerSettings Load(const std::string& path);

  // Why the file was not read; empty when it was read or is missing.
  const std::string& Problem() const { return m_problem; }

  std::string Get(const std::string& section, const std::string& key,
                  const std::string& fallback = std::string()) const;
  // A missing, empty or non-numeric value gives the fallback.
  long long GetNumber(const std::string& section, const std::string& key, long long fallback) const;
  std::vector<std::string> GetAll(const std::string& section, const std::string& key) const;
  // Adds one "key = value" line at the end of the section and rewrites the file atomically;
  // false, and the file untouched, when the file was not read.
  bool Append(const std::string& section, const std::string& key, const std::string& value);

 private:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };

  void Parse(const std::string& text);
  bool Save() const;

  std::string m_path;
  std::string m_problem;
  std::vector<std::string> m_lines;
  std::vector<Entry> m_entries;
};

}  // namespace fenrowe
