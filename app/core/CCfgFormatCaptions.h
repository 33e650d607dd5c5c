// The format and compression captions as the program has them: the current language's from the
// configuration object's UI text table, every shipped language's read once through the
// configuration library from the program folder and kept.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "output/core/CFormatCaptions.h"

class CCfgFormatCaptions : public CFormatCaptions {
 protected:
  std::u16string CurrentCaption(int slot) const override;
  // Thread-safe: the first call loads the captions of every language.
  std::vector<std::u16string> ShippedCaptions(int slot) const override;

 private:
  void LoadShippedCaptions() const;

  mutable std::once_flag m_loadOnce;
  mutable std::map<int, std::vector<std::u16string>> m_shipped;
};
