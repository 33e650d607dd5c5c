// The binding of the PDF converter (ReRuvevur2.so in the program folder). A wrapper whose
// function is missing returns CFG_ERR_NO_PROC (-99). Paths are UTF-8.
#pragma once

#include "platform/core/CDllLoader.h"

class CConvertHelper {
 public:
  CConvertHelper() = default;
  CConvertHelper(const CConvertHelper&) = delete;
  CConvertHelper& operator=(const CConvertHelper&) = delete;

  CDllLoader& GetDllLoader() { return m_DllLoader; }

  int ClearConvert(int flag);
  int AddFileToPDFList(const char* imagePath);
  int ConvertToPDF(const char* outputPath, int jpegQuality);

 private:
  CDllLoader m_DllLoader;
};
