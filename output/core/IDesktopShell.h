// What the output step asks of the desktop: open a file with the user's default application,
// or start a program with its arguments. Neither waits for what it starts.
#pragma once

#include <string>
#include <vector>

class IDesktopShell {
 public:
  virtual ~IDesktopShell() = default;
  virtual void OpenFile(const std::u16string& path) = 0;
  // Each argument reaches the program as one argument as it stands; no shell parses them.
  virtual bool StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments) = 0;
};
