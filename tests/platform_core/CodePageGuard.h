// Switches the process-wide code pages for one test and restores them afterwards.
#pragma once

#include <string>

#include "CodePage.h"

class CodePageGuard {
 public:
  CodePageGuard(const std::string& ansi, const std::string& oem)
      : ansi_(codepage::AnsiCodePage()), oem_(codepage::OemCodePage()) {
    codepage::SetAnsiCodePage(ansi);
    codepage::SetOemCodePage(oem);
  }
  ~CodePageGuard() {
    codepage::SetAnsiCodePage(ansi_);
    codepage::SetOemCodePage(oem_);
  }
  CodePageGuard(const CodePageGuard&) = delete;
  CodePageGuard& operator=(const CodePageGuard&) = delete;

 private:
  std::string ansi_;
  std::string oem_;
};
