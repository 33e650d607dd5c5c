/*
 * Runs one OCR conversion of the engine's queued pages. It readies the status window, wires in its
 * progress callback and sets the engine's fixed preprocessing and PDF parameters. The engine then
 * converts into a reserved name beside the target, and the result is moved into place. A
 * function-local mutex serialises callers, because all of them share the engine's single recognize
 * list. OcrFailureText turns a result code into a message the user can act on.
 */
#include "OcrConversion.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ResultCodes.h"
#include "output/core/DocumentPlacement.h"
#include "TextConvert.h"
#include "platform/core/ProgramLog.h"

std::unique_lock<std::mutex> LockOcrEngine() {
  // A function-local static, so it is built on first use and shared by every caller.
  static std::mutex lock;
  return std::unique_lock(lock);
}

int RunOcrConversion(IOcrEngine& engine, IOcrStatus* status, int nType, const std::u16string& path,
                     const std::string& language, int nPage, const char* caller, ReplacingFile::Existing existing,
                     std::u16string* written) {
  // Begin runs before the SHOW post, so the window already knows the type and page count when it
  // appears.
  if (status != nullptr) status->Begin(nType, nPage, engine.GetRecognizeListCount());
  engine.RegProgressBarCallBack(status != nullptr ? status->ProgressCallback() : nullptr);
  if (status != nullptr) status->Post(OCR_UPDATE_SHOW, 0);
  engine.SetPreprocessingParameters(1, 1, 0, 1, 0, 1);
  engine.SetPdfParameter(4, 6, 5);
  const std::string utf8 = WideToUtf8(path.c_str());
  // Without a name of its own the engine is still given the output's: its queue empties only
  // by a conversion, and it then fails on the same folder.
  const std::string temporary = ReserveNameBeside(WStringToAnsi(path));
  // When no name could be reserved, the engine writes straight to path and no move follows.
  const std::u16string target = temporary.empty() ? path : AnsiToWString(temporary);
  int result = engine.ConvertToFile(target.c_str(), language.c_str());
  if (status != nullptr) status->Post(OCR_UPDATE_FINISH, 0);
  std::string taken = WStringToAnsi(path);
  if (result == 0 && !temporary.empty()) {
    // taken goes in both as the wanted name and as the name the document ends up with, which
    // written later reports.
    if (const int error = MoveDocumentIntoPlace(temporary, taken, existing, taken); error != 0) {
      LogLine(LOG_ERROR, "%s(nType=%d), %s cannot take its name: %s", caller, nType, utf8.c_str(),
              std::strerror(error));
      result = result::kOcrWriteFailed;
    }
  }
  // Any failure, whether of the engine or of the move, removes the reserved file so that it does
  // not linger beside path.
  if (result != 0 && !temporary.empty()) std::remove(temporary.c_str());
  if (result != 0) {
    LogLine(LOG_ERROR, "%s(nType=%d), ConvertToFile failed, result=%d, %s", caller, nType, result, utf8.c_str());
  } else {
    LogLine(LOG_INFO, "%s(nType=%d), ConvertToFile succeed,%s", caller, nType, taken.c_str());
  }
  // On failure, written reports the requested path rather than a variant.
  if (written != nullptr) *written = result == 0 ? AnsiToWString(taken) : path;
  return result;
}

std::u16string OcrFailureText(int result, const std::string& language) {
  // An unknown-language result with an empty language gets its own message, because the cause is
  // an unset choice rather than a missing install.
  if (result == result::kOcrUnknownLanguage && language.empty())
    return u"The job names no OCR language. Choose one in the job's settings.";
  switch (result) {
    case result::kOcrCancelled: return u"Text recognition was cancelled.";
    case OCR_ERR_NO_PROC:
    case result::kOcrNotInitialised: return u"The OCR engine is missing or has no language data.";
    case result::kOcrUnknownLanguage:
      return u"The job's OCR language is not installed. Choose an installed OCR language in the job's settings.";
    case result::kOcrPageTooLarge:
      return u"The pages are too large for text recognition. Scan them at 1200 dpi or less and try again.";
    case result::kOcrPageUnreadable: return u"A page could not be read for text recognition.";
    default:
      return u"Text recognition failed (the OCR engine answered " + AnsiToWString(std::to_string(result).c_str()) +
             u").";
  }
}
