// The OCR savers of CSaveType: RTF, XLSX, TXT and text-searchable PDF through the OCR engine,
// one conversion per output file.
#include <algorithm>

#include "platform/core/ProgramLog.h"
#include "output/core/CFileNamer.h"
#include "output/core/FolderPolicy.h"
#include "CSaveType.h"
#include "OcrConversion.h"
#include "ResultCodes.h"
#include "TextConvert.h"
#include "WindowMessages.h"

namespace {

std::string Utf8(const std::u16string& text) { return WideToUtf8(text.c_str()); }

// Every type but the four listed, the multi-page PDF among them, is named as the multi-page PDF
// saver.
const char* SaverOf(int nType) {
  switch (nType) {
    case kOcrTypeRtf: return "SaveRTF";
    case kOcrTypeXlsx: return "SaveXLSX";
    case kOcrTypeTxt: return "SaveTXT";
    case kOcrTypePdf: return "SaveSearchablePDF";
    default: return "SaveMultiPageSearchablePDF";
  }
}

const char16_t* ExtensionOf(int nType) {
  switch (nType) {
    case kOcrTypeRtf: return u"rtf";
    case kOcrTypeXlsx: return u"xlsx";
    case kOcrTypeTxt: return u"txt";
    // Both PDF types use "pdf".
    default: return u"pdf";
  }
}

// What the output step finds when the program has no engine: every call fails as a missing
// function does.
class MissingOcrEngine : public IOcrEngine {
 public:
  // Every call fails, so each conversion gives a result that is no write failure. The pages are
  // then kept as images and reported with status 235.
  int AddFileToRecognizeList(const char16_t*) override { return OCR_ERR_NO_PROC; }
  int GetRecognizeListCount() override { return OCR_ERR_NO_PROC; }
  int RegProgressBarCallBack(OCRProgressCallback) override { return OCR_ERR_NO_PROC; }
  int SetPreprocessingParameters(int, int, int, int, int, int) override { return OCR_ERR_NO_PROC; }
  int SetPdfParameter(int, int, int) override { return OCR_ERR_NO_PROC; }
  int ConvertToFile(const char16_t*, const char*) override { return OCR_ERR_NO_PROC; }
  int CancelProcess() override { return OCR_ERR_NO_PROC; }
};

}  // namespace

int CSaveType::SaveRTF() { return SaveOcrOutputs(kOcrTypeRtf); }
int CSaveType::SaveXLSX() { return SaveOcrOutputs(kOcrTypeXlsx); }
int CSaveType::SaveTXT() { return SaveOcrOutputs(kOcrTypeTxt); }
int CSaveType::SaveSearchablePDF() { return SaveOcrOutputs(kOcrTypePdf); }

int CSaveType::SaveOcrOutputs(int nType) {
  const std::string language = OcrLanguage();
  // The engine lock is held for the whole saver, so no other conversion can add files to the
  // engine's recognize list between these calls.
  const auto engineLock = LockOcrEngine();
  std::vector<std::u16string> outputs;
  std::vector<bool> pageInOutput(m_vecScanFiles.size(), false);
  if (!m_context.options.continuous) {
    for (std::size_t i = 0; i < m_vecScanFiles.size(); ++i) {
      OcrEngine().AddFileToRecognizeList(m_vecScanFiles[i].c_str());
      std::u16string output = MakeOcrOutputName(nType);
      // One conversion per page, numbered from 1. A failed page is skipped and the next page still
      // converts.
      if (!ConvertOcrOutput(nType, output, language, static_cast<int>(i + 1), i, i + 1)) continue;
      outputs.push_back(output);
      pageInOutput[i] = true;
    }
    // Counts one expected conversion per page, so the saver returns 1 only when every page got its
    // output.
    return FinishOcr(outputs, pageInOutput, static_cast<int>(m_vecScanFiles.size()), SaverOf(nType));
  }
  // The name is made before the cancel check so that the held-back run writes under it.
  std::u16string output = MakeOcrOutputName(nType);
  if (CancelPending()) {
    HoldOcrBack(nType, output);
    // A held-back job converts nothing now: its pages stay in m_vecScanFiles and FinishOcr is not
    // called.
    return 1;
  }
  for (const std::u16string& page : m_vecScanFiles) OcrEngine().AddFileToRecognizeList(page.c_str());
  // A continuous job passes the page count as nPage.
  if (ConvertOcrOutput(nType, output, language, static_cast<int>(m_vecScanFiles.size()), 0, m_vecScanFiles.size())) {
    outputs.push_back(output);
    pageInOutput.assign(pageInOutput.size(), true);
  }
  return FinishOcr(outputs, pageInOutput, 1, SaverOf(nType));
}

int CSaveType::SaveMultiPageSearchablePDF() {
  std::u16string output = MakeOcrOutputName(kOcrTypeMultiPdf);
  // Unlike SaveOcrOutputs, the cancel check here runs before the engine lock is taken.
  if (CancelPending()) {
    HoldOcrBack(kOcrTypeMultiPdf, output);
    return 1;
  }
  const auto engineLock = LockOcrEngine();
  for (const std::u16string& page : m_vecScanFiles) OcrEngine().AddFileToRecognizeList(page.c_str());
  std::vector<std::u16string> outputs;
  std::vector<bool> pageInOutput(m_vecScanFiles.size(), false);
  if (ConvertOcrOutput(kOcrTypeMultiPdf, output, OcrLanguage(), 1, 0, m_vecScanFiles.size())) {
    outputs.push_back(output);
    pageInOutput.assign(pageInOutput.size(), true);
  }
  return FinishOcr(outputs, pageInOutput, 1, SaverOf(kOcrTypeMultiPdf));
}

bool CSaveType::OCRConvertToFile(int nType, const std::u16string& path, const std::string& language, int nPage) {
  // The copy takes the name the document ended under, which this method then discards.
  std::u16string output = path;
  return Convert(nType, output, language, nPage) == 0;
}

int CSaveType::Convert(int nType, std::u16string& output, const std::string& language, int nPage) {
  // The scanner status window makes room for the OCR status window (no page is counted).
  if (m_context.postStatus) m_context.postStatus(UPDATE_PAGE_DONE, 0);
  return RunOcrConversion(OcrEngine(), m_context.ocrStatus, nType, output, language, nPage,
                          "CSaveType::OCRConvertToFile", ExistingOutputs(), &output);
}

bool CSaveType::ConvertOcrOutput(int nType, std::u16string& output, const std::string& language, int nPage,
                                 std::size_t firstPage, std::size_t endPage) {
  // Convert may rewrite output to the name the document took, so the reserved name is kept here
  // for release.
  const std::u16string named = output;
  NotePages(output, firstPage, endPage);
  const int result = Convert(nType, output, language, nPage);
  if (result == 0) {
    // A document saved under another name releases the reserved one, which stays unused.
    if (output != named) GetFileNamer()->ReleaseName(named);
    return true;
  }
  GetFileNamer()->ReleaseName(named);
  const auto first = m_vecScanFiles.begin() + static_cast<long>(firstPage);
  const auto end = m_vecScanFiles.begin() + static_cast<long>(endPage);
  if (result == result::kOcrWriteFailed) {
    // The error is 0, so the report gives no reason text. The pages go to m_unsavedPages, which
    // ConvertByFileFormat tries again in the next folder.
    NoteWriteFailure(m_folder, 0);
    m_unsavedPages.insert(first, end);
    return false;
  }
  // Another folder would not help: the pages are kept as images.
  if (!m_ocrFailure) m_ocrFailure = result;
  // These pages are moved out of the private folder later, by ReportWriteFailure.
  m_keptPages.insert(first, end);
  return false;
}

IOcrEngine& CSaveType::OcrEngine() const {
  static MissingOcrEngine missing;
  return m_context.ocr != nullptr ? *m_context.ocr : missing;
}

std::u16string CSaveType::MakeOcrOutputName(int nType) { return OutputName(ExtensionOf(nType)); }

std::string CSaveType::OcrLanguage() const { return m_context.options.ocrLanguage; }

// The pages wait for the deferred run outside the engine: queued there now, they would go into
// the next job's output should the user discard this one.
void CSaveType::HoldOcrBack(int nType, const std::u16string& output) {
  const JobOptions& options = m_context.options;
  // The pages, the open and overwrite options, the folder chain from m_folder and the status
  // callback are handed to the deferred run.
  m_context.deferred->AddOcr({nType, output, OcrLanguage(), m_vecScanFiles, options.openImage, options.overwrite,
                              FolderChain(m_folder, options.fallbackFolder, options.lastResortFolder),
                              m_context.reportStatus});
  LogLine(LOG_INFO, "CSaveType, OCR output held back for the cancel answer: %s, %d pages", Utf8(output).c_str(),
          static_cast<int>(m_vecScanFiles.size()));
}

int CSaveType::FinishOcr(const std::vector<std::u16string>& outputs, const std::vector<bool>& pageInOutput,
                         int conversions, const char* saver) {
  // Only outputs that were written are opened or queued. Pages whose conversion failed are kept by
  // FinishConversion.
  for (const std::u16string& output : outputs) OpenUnlessCancelPending(output);
  FinishConversion(outputs, pageInOutput, saver);
  // 1 only when every expected conversion produced an output.
  return static_cast<int>(outputs.size()) == conversions ? 1 : 0;
}
