/*
 * Each call reads the whole file into a fresh CProfileFile, takes the default when the lookup
 * finds nothing, and copies the result cut to fit the buffer.
 */
#include "ProfileString.h"

#include <algorithm>
#include <cstring>

#include "ProfileFile.h"

std::size_t GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                                    char* buffer, std::size_t bufferSize, const std::string& file) {
  if (!buffer || bufferSize == 0) return 0;
  std::string value = CProfileFile(file).Find(section, key).value_or(defaultValue);
  std::size_t length = std::min(value.size(), bufferSize - 1);
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return length;
}
