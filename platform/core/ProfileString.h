// A reader of language files (.ini) with the contract of the Windows profile-string lookup:
// section and key compared case-insensitively, a default for a missing key, a buffer of a
// given size. Values are UTF-8 bytes as the file holds them, without the blanks around them and
// without one pair of enclosing quotes; the first matching key wins. A UTF-8 byte-order mark at
// the start of the file is skipped (CProfileFile reads the file). Each call reads the file
// anew: a reader of many keys holds a CProfileFile instead.
#pragma once

#include <cstddef>
#include <string>

// Copies the value of key in section of file into buffer (at most bufferSize - 1 bytes and a
// terminator) and returns the number of bytes copied without the terminator. A missing file,
// section or key, or a file that CProfileFile does not read, copies
// defaultValue instead. bufferSize 0 copies nothing and returns 0.
std::size_t GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                                    char* buffer, std::size_t bufferSize, const std::string& file);
