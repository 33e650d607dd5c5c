// Texts of the system.
#pragma once

#include <cstddef>
#include <string>

// The system's message for an errno value in text; returns its length. A code without a
// message of its own gives "" and 0.
std::size_t GetSystemErrorText(int code, std::u16string& text);

// The name an os-release file's text gives the system: PRETTY_NAME, else NAME, else "Linux".
std::string OsReleaseName(const std::string& osRelease);
// The system's name (/etc/os-release, else /usr/lib/os-release), then " %dbit V%d.%d.%d " with
// the bit width of this program and the major, minor and patch numbers of the running kernel
// (uname). False, with an empty buffer, when the numbers cannot be read or the text does not
// fit in bufferSize bytes with its terminator.
bool GetOSNameText(char* buffer, std::size_t bufferSize);
