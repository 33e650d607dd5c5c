// The OCR engine ZvOCRSDK_Core ("OCR Engine/ZvOCRSDK_Core.so"): the 11 functions the program
// binds by name.
//
// Contract: C linkage, int results (0 = success), no exception crosses. Paths are narrow: UTF-8
// when the library's file version is 1.2 or later, else the ANSI code page; the language name
// is in the ANSI code page. ConvertToFile blocks until done or cancelled and empties the
// recognize list; CancelProcess may be called from another thread while it runs. The progress
// callback is called on any thread. The engine's error results are listed in ResultCodes.h.
#pragma once

extern "C" {

// (percent of one page 0..100, page identifier, a third value, slot 0..3); returns true. Our
// engine passes the page's number in the recognize list (1, 2, ...) as identifier and the number
// of pages of the conversion as third value; a slot reports 0 when it starts a page and 100 once
// the page is in the document, and (0, identifier 0) when it has no page left. Several slots may
// call at the same time.
typedef bool (*OCRProgressCallback)(int percent, int pageId, int value, int slot);

enum { OCR_LANGUAGE_NAME_CHARS = 24 };

int ZvOCRSDK_Init();
int ZvOCRSDK_UnInit();
int ZvOCRSDK_GetLanguageCount(int* count);
int ZvOCRSDK_GetLanguageName(int index, char16_t* name /* OCR_LANGUAGE_NAME_CHARS */);
int ZvOCRSDK_AddFileToRecognizeList(const char* path);
int ZvOCRSDK_GetRecognizeListCount();
int ZvOCRSDK_RegProgressBarCallBack(OCRProgressCallback callback);
int ZvOCRSDK_SetPreprocessingParameters(int a, int b, int c, int d, int e, int f);
int ZvOCRSDK_SetPdfParameter(int a, int b, int c);
int ZvOCRSDK_ConvertToFile(const char* outputPath, const char* language);  // format from extension
int ZvOCRSDK_CancelProcess();

}  // extern "C"
