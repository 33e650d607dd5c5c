/*
 * Reads an INI file into two views: the raw lines exactly as read, which are kept for rewriting,
 * and the parsed entries, which are used for lookup. Load records ReadSmallFile's problem and
 * still parses whatever text came back. Get and GetNumber take the first case-insensitive match of
 * a section and key, and GetAll takes every match in file order. Append changes both views, then
 * Save writes the lines to a ".new" file that is renamed over the original.
 */
#include "config/LayerSettings.h"

#include "support/SmallFile.h"
#include "support/TextTrim.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <unistd.h>
#include <utility>

namespace fenrowe {

namespace {
bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool IsSectionHead(const std::string& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }
}  // namespace

LayerSettings LayerSettings::Load(const std::string& path) {
  LayerSettings settings;
  settings.m_path = path;
  SmallFile file = ReadSmallFile(path);
  settings.m_problem = std::move(file.problem);
  settings.Parse(file.text);
  return settings;
}

void LayerSettings::Parse(const std::string& text) {
  std::istringstream in(text);
  std::string raw;
  std::string section;
  while (std::getline(in, raw)) {
    // Drops the CR of a CRLF line end so files with either line ending parse the same.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Every line is kept, comments and blanks included, so Save writes them back as they were.
    m_lines.push_back(raw);
    const std::string line = TrimBlanks(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (IsSectionHead(line)) {
      // Keys that come before any section head belong to the empty section name.
      section = TrimBlanks(line.substr(1, line.size() - 2));
      continue;
    }
    const auto equals = line.find('=');
    // A line with neither a head nor "=" is skipped silently.
    if (equals == std::string::npos) continue;
    m_entries.push_back({section, TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1))});
  }
}

// When a key repeats, only its earliest entry is seen here.
std::string LayerSettings::Get(const std::string& section, const std::string& key, const std::string& fallback) const {
  for (const auto& entry : m_entries) {
    if (SameName(entry.section, section) && SameName(entry.key, key)) return entry.value;
  }
  return fallback;
}

long long LayerSettings::GetNumber(const std::string& section, const std::string& key, long long fallback) const {
  const std::string value = Get(section, key);
  if (value.empty()) return fallback;
  char* end = nullptr;
  errno = 0;
  const long long number = std::strtoll(value.c_str(), &end, 10);
  // A partly numeric value such as "12abc", or one out of range such as twenty nines (ERANGE),
  // gives the fallback.
  return (errno != 0 || *end != '\0') ? fallback : number;
}

std::vector<std::string> LayerSettings::GetAll(const std::string& section, const std::string& key) const {
  std::vector<std::string> values;
  for (const auto& entry : m_entries) {
    if (SameName(entry.section, section) && SameName(entry.key, key)) values.push_back(entry.value);
  }
  return values;
}

bool LayerSettings::Append(const std::string& section, const std::string& key, const std::string& value) {
  // Rewritten from what was read, a file that was not read would lose all it holds.
  if (!m_problem.empty()) return false;
  // Insert after the last non-blank line of the section, so the new line sits with its kind.
  std::string current;
  // Stays -1 when no head of the section exists; a new head is then added at the end.
  std::ptrdiff_t insertAt = -1;
  // insertAt keeps moving, so with repeated heads of one section the last head's block wins. For
  // example, lines "[A]", "x=1", "", "[B]" with section "a" give insertAt 2, which puts the new
  // line before the blank.
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const std::string line = TrimBlanks(m_lines[i]);
    if (IsSectionHead(line)) {
      current = TrimBlanks(line.substr(1, line.size() - 2));
      if (SameName(current, section)) insertAt = static_cast<std::ptrdiff_t>(i) + 1;
    } else if (SameName(current, section) && !line.empty()) {
      insertAt = static_cast<std::ptrdiff_t>(i) + 1;
    }
  }
  // A new head and key use the case given by the caller.
  const std::string newLine = key + " = " + value;
  if (insertAt < 0) {
    m_lines.push_back("[" + section + "]");
    m_lines.push_back(newLine);
  } else {
    m_lines.insert(m_lines.begin() + insertAt, newLine);
  }
  // The entry is added even when Save fails, so lookups then see a value the file does not hold.
  m_entries.push_back({section, key, value});
  return Save();
}

bool LayerSettings::Save() const {
  // Writing a side file and renaming it means a reader sees either the whole old file or the whole
  // new one.
  const std::string temporary = m_path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const auto& line : m_lines) out << line << '\n';
    // Flushing before the state check catches a failed open or write before the rename can replace
    // the file.
    out.flush();
    if (!out) {
      unlink(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), m_path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace fenrowe
