// One OCR conversion of the engine's recognize list into one file, with the OCR status window
// showing it, and the lock that keeps conversions apart: the engine has one recognize list, so
// whoever queues pages holds the lock until their conversion has ended.
#pragma once

#include <mutex>
#include <string>

#include "output/core/IOcrEngine.h"
#include "output/core/IOcrStatus.h"
#include "platform/core/ReplacingFile.h"

// Held from the first page queued to the end of its conversion. Not re-entrant.
std::unique_lock<std::mutex> LockOcrEngine();

// Readies status (may be null) for nType with nPage shown, registers its progress callback,
// converts the queue and finishes the window; the engine's result, 0 on success. The engine
// writes under a name of this process's own beside path, and the synced document then takes
// path: with existing kKeep a file that appeared there meanwhile stays and the document takes
// the first free "_NNN" variant, named in written (may be null). A document that can take no
// name is removed and the result is the engine's write failure. A failure is logged under
// caller.
int RunOcrConversion(IOcrEngine& engine, IOcrStatus* status, int nType, const std::u16string& path,
                     const std::string& language, int nPage, const char* caller,
                     ReplacingFile::Existing existing = ReplacingFile::Existing::kReplace,
                     std::u16string* written = nullptr);

// Why a conversion into language that gave result failed, and what the user can do, for the
// notice.
std::u16string OcrFailureText(int result, const std::string& language);
