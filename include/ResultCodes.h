// Result codes shared by the program and the libraries it loads. 0 is success everywhere.
#pragma once

namespace result {
inline constexpr int kOk = 0;

// Configuration library (Brastel).
inline constexpr int kCfgBadArgument = -1;
inline constexpr int kCfgSavePathsNotWritten = -18;
inline constexpr int kCfgNotParsed = -50;
inline constexpr int kCfgNoRoot = -51;
inline constexpr int kCfgDocumentNotCreated = -55;
inline constexpr int kCfgNotWritten = -56;  // also: destination index outside 0..5
inline constexpr int kCfgNoLanguageFile = -57;
inline constexpr int kCfgWrongCount = -58;
inline constexpr int kCfgIndexOutOfRange = -59;

// Hardware layer (Fenrowe).
inline constexpr int kHldScanFailed = -9;
inline constexpr int kHldNoPaper = -13;
inline constexpr int kHldDirectScanCancelled = -19;
// A page image of the feeder could not be read: the batch ended there (bar data type 0).
inline constexpr int kHldPageUnreadable = -21;
}  // namespace result

// A binding whose library or function is missing.
inline constexpr int CFG_ERR_NO_PROC = -99;
inline constexpr int OCR_ERR_NO_PROC = -95;
