/*
 * Each wrapper calls the converter function of the same name through m_DllLoader, typed by its
 * declaration in ReRuvevur2.h, passing CFG_ERR_NO_PROC as the result when the function cannot be
 * had.
 */
#include "output/core/CConvertHelper.h"

#include "ReRuvevur2.h"
#include "ResultCodes.h"

int CConvertHelper::ClearConvert(int flag) {
  return m_DllLoader.Call<decltype(&::ClearConvert)>("ClearConvert", CFG_ERR_NO_PROC, flag);
}

int CConvertHelper::AddFileToPDFList(const char* imagePath) {
  return m_DllLoader.Call<decltype(&::AddFileToPDFList)>("AddFileToPDFList", CFG_ERR_NO_PROC, imagePath);
}

int CConvertHelper::ConvertToPDF(const char* outputPath, int jpegQuality) {
  return m_DllLoader.Call<decltype(&::ConvertToPDF)>("ConvertToPDF", CFG_ERR_NO_PROC, outputPath, jpegQuality);
}
