// The desktop shell of the output step: files open through xdg-open as file URLs, programs
// start from an argument list. A started process is handed to init at once, so the program
// never waits for it nor leaves a zombie behind.
#pragma once

#include "IDesktopShell.h"

class CDesktopShell : public IDesktopShell {
 public:
  void OpenFile(const std::u16string& path) override;
  bool StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments) override;

  // "file://" and the path with every byte outside the unreserved set percent-encoded.
  static std::string FileUrl(const std::string& path);
};
