// The output step of one finished scan job: converts its page files to the job's file format
// and acts by the job's destination (e-mail, application). Runs on the thread that finishes
// the job; reads the job's settings from the context.
//
// A page file is deleted only once its content is in an output that was written; a page that
// made it into no output is logged and handed to the destination with the outputs so that
// nothing is lost. Outputs go to the save folder; when it cannot be created or written they go
// to the job's fallback folder. When an output could not be written, the pages it would have
// held move out of the private temporary folder to where the user finds them (the folder the
// outputs went to, else the fallback folder), and the user is told with status code 206,
// naming the folder that failed and where the files are.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OutputContext.h"
#include "output/image/ImageConvert.h"
#include "output/image/TiffWriter.h"
#include "platform/core/ReplacingFile.h"

class CSaveType {
 public:
  explicit CSaveType(OutputContext& context) : m_context(context) {}
  CSaveType(const CSaveType&) = delete;
  CSaveType& operator=(const CSaveType&) = delete;

  void Save();
  void ConvertByFileFormat();
  // 1 when the hardware layer accepted the mail, else 0.
  int SendToEmail();
  // Always 0.
  int OpenWithApplication();
  // Deletes every file of m_vecOutFiles when it holds any, else of m_vecScanFiles, then empties
  // both lists; always true.
  bool DeleteSourceFiles();
  // Prints m_vecScanFiles on the job's printer (the first one when it names none, which the job
  // then keeps); a failed print keeps every file and reports status code 206. Always 0.
  int Print();
  int PrintImages();

  int SaveJPEG();
  int SaveTIFF();
  int SaveMultiPageTIFF();
  int SavePDF(bool IsMultiPage);

  // The OCR savers: one output per page, or one per job for a continuous job (always one for
  // the multi-page PDF). While the cancel flow is pending a continuous job's conversion is held
  // back for the deferred OCR run. A failed or cancelled conversion lists nothing, opens
  // nothing and keeps its pages. 1 when every conversion wrote its output, else 0.
  int SaveRTF();
  int SaveXLSX();
  int SaveTXT();
  int SaveSearchablePDF();
  int SaveMultiPageSearchablePDF();
  // Converts the engine's recognize list into path with the status window showing nPage until
  // progress arrives; true when the engine's conversion gave 0.
  bool OCRConvertToFile(int nType, const std::u16string& path, const std::string& language, int nPage);

  // On entry the job's pages in arrival order; after a TIFF or PDF saver its outputs.
  std::vector<std::u16string> m_vecScanFiles;
  // Outputs of the JPEG and PDF savers.
  std::vector<std::u16string> m_vecOutFiles;

 private:
  struct Compression {
    TiffCompression code;
    const char16_t* multiPageExtension;
  };

  struct WriteFailure {
    std::u16string folder;
    int error;  // 0 when the reason is not known
  };

  bool ChooseCompression(Compression& compression) const;
  // m_folder: the save folder when it can be created and written, else the fallback folder when
  // that can; the failure of the save folder is noted.
  void ChooseOutputFolder();
  // A new name for an output in m_folder.
  std::u16string OutputName(const std::u16string& extension);
  ReplacingFile::Existing ExistingOutputs() const;
  void NoteWriteFailure(const std::u16string& folder, int error);
  // After a noted failure: moves the kept pages out of the private temporary folder and tells
  // the user.
  void ReportWriteFailure();
  std::u16string RescuePage(const std::u16string& page, const std::u16string& folder);
  bool CancelPending() const;
  // While the job's cancel is pending the output is queued for the answer instead.
  void OpenUnlessCancelPending(const std::u16string& path);
  void QueueLeftoversWhileCancelPending();
  // Deletes the pages whose content is in a written output; m_vecScanFiles becomes the
  // outputs followed by the pages that were kept.
  void FinishConversion(const std::vector<std::u16string>& outputs, const std::vector<bool>& pageInOutput,
                        const char* saver);
  PageFile WriteSinglePageTiff(const std::u16string& page, const std::u16string& output,
                               const Compression& compression);

  int SaveOcrOutputs(int nType);
  IOcrEngine& OcrEngine() const;
  std::u16string MakeOcrOutputName(int nType);
  std::string OcrLanguage() const;
  void HoldOcrBack(int nType, const std::u16string& output);
  // Lists, opens and hands on the outputs that were written; a page goes once it is in one.
  int FinishOcr(const std::vector<std::u16string>& outputs, const std::vector<bool>& pageInOutput, int conversions,
                const char* saver);

  OutputContext& m_context;
  std::u16string m_folder;
  std::optional<WriteFailure> m_failure;
  // Pages left out of an output that the disk did not take.
  std::set<std::u16string> m_unsavedPages;
};
