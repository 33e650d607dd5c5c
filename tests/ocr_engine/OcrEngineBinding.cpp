/*
 * Binds the OCR engine library's exported functions into an OcrEngineBinding and wraps two call
 * sequences the tests use. LoadOcrEngine opens the library once per process and resolves each
 * function by name through Bind. It hands out the binding only when Complete finds every pointer
 * set, and Convert and LanguageNames then call through those pointers. The binding is a
 * function-local static, so every caller shares the same pointers and the same loaded library.
 */
#include "OcrEngineBinding.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

template <typename Function>
void Bind(void* library, Function& function, const char* name) {
  // dlsym gives null for a name the library does not export, which leaves that pointer null for
  // Complete to catch.
  function = reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

// True only when all eleven pointers resolved; otherwise LoadOcrEngine returns nullptr, so no
// caller reaches a null function pointer.
bool OcrEngineBinding::Complete() const {
  return Init && UnInit && GetLanguageCount && GetLanguageName && AddFileToRecognizeList && GetRecognizeListCount &&
         RegProgressBarCallBack && SetPreprocessingParameters && SetPdfParameter && ConvertToFile && CancelProcess;
}

int OcrEngineBinding::Convert(const std::vector<std::string>& pages, const std::string& output,
                              const std::string& language) {
  // Pages are queued in vector order, and the tests expect the document's pages in that same
  // order.
  for (const auto& page : pages) AddFileToRecognizeList(page.c_str());
  SetPreprocessingParameters(1, 1, 0, 1, 0, 1);
  SetPdfParameter(4, 6, 5);
  return ConvertToFile(output.c_str(), language.c_str());
}

std::vector<std::string> OcrEngineBinding::LanguageNames() {
  std::vector<std::string> names;
  int count = 0;
  // A non-zero status gives an empty list rather than a partial one.
  if (GetLanguageCount(&count) != 0) return names;
  for (int i = 0; i < count; ++i) {
    char16_t name[OCR_LANGUAGE_NAME_CHARS];
    // The fill leaves '#' in every unit the engine does not write, so the copy below never reads
    // uninitialised memory; it stops at the first NUL or at the buffer's end.
    std::fill(std::begin(name), std::end(name), u'#');
    // An index that fails is skipped, so the list can be shorter than count.
    if (GetLanguageName(i, name) != 0) continue;
    std::string ascii;
    // Each UTF-16 unit is narrowed to one byte, which keeps a name intact only while it is ASCII.
    for (int c = 0; c < OCR_LANGUAGE_NAME_CHARS && name[c]; ++c) ascii += static_cast<char>(name[c]);
    names.push_back(ascii);
  }
  return names;
}

std::string OcrEnginePath() { return std::string(QUILLON_DIST_DIR) + "/OCR Engine/ZvOCRSDK_Core.so"; }

OcrEngineBinding* LoadOcrEngine() {
  // The lambda runs once, at the static's initialisation, so a failed load is remembered too:
  // later calls return nullptr without trying again.
  static OcrEngineBinding* engine = []() -> OcrEngineBinding* {
    void* library = dlopen(OcrEnginePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static OcrEngineBinding binding;
    Bind(library, binding.Init, "ZvOCRSDK_Init");
    Bind(library, binding.UnInit, "ZvOCRSDK_UnInit");
    Bind(library, binding.GetLanguageCount, "ZvOCRSDK_GetLanguageCount");
    Bind(library, binding.GetLanguageName, "ZvOCRSDK_GetLanguageName");
    Bind(library, binding.AddFileToRecognizeList, "ZvOCRSDK_AddFileToRecognizeList");
    Bind(library, binding.GetRecognizeListCount, "ZvOCRSDK_GetRecognizeListCount");
    Bind(library, binding.RegProgressBarCallBack, "ZvOCRSDK_RegProgressBarCallBack");
    Bind(library, binding.SetPreprocessingParameters, "ZvOCRSDK_SetPreprocessingParameters");
    Bind(library, binding.SetPdfParameter, "ZvOCRSDK_SetPdfParameter");
    Bind(library, binding.ConvertToFile, "ZvOCRSDK_ConvertToFile");
    Bind(library, binding.CancelProcess, "ZvOCRSDK_CancelProcess");
    return binding.Complete() ? &binding : nullptr;
  }();
  return engine;
}
