// Texts of the system.
#pragma once

#include <cstddef>
#include <string>

// The system's message for an errno value in text; returns its length. A code without a
// message of its own gives "" and 0.
std::size_t GetSystemErrorText(int code, std::u16string& text);
