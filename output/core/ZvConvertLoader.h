// The PDF converter's loader, made at the first PDF and kept until DeleteConvertHelper (the
// application object's destructor). A failed load is tried again at the next PDF.
#pragma once

#include <string>

#include "output/core/CConvertHelper.h"

extern CConvertHelper* g_pConvertHelper;

// Creates the loader when needed and loads the converter from path unless it is loaded; logs a
// failed load. True when the converter is loaded. Thread-safe.
bool EnsureLoadZvConvert(const std::string& path);
void DeleteConvertHelper();
