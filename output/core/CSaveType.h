// The output step of one finished scan job: converts its page files to the job's file format
// and acts by the job's destination (e-mail, application). Runs on the thread that finishes
// the job; reads the job's settings from the context.
//
// A page file is deleted only once its content is in an output that was written; a page that
// made it into no output is logged and handed to the destination with the outputs so that
// nothing is lost. Outputs go to the save folder; when it cannot be created or written they go
// to the job's fallback folder. Every output is written under a name of this process's own
// beside its final one and takes that name only when complete, never replacing a file that
// appeared there unless the job overwrites. When an output could not be written (status 232)
// or an OCR conversion failed, was cancelled or had no engine (235), the pages it would have
// held move out of the private temporary folder to where the user finds them (the folder the
// outputs went to, else the fallback folder, else the documents folder), and the user is told
// which folder failed and where the files really are. A mail that was not sent (236) and a print job that failed or
// found no printer (206) are told with where the files are.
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

  // The saver of the job's format on m_vecScanFiles, into m_folder.
  void RunSaver();
  // Runs the saver again on the pages that m_folder did not take, into folder; m_vecScanFiles
  // becomes what the first run left followed by what this one leaves.
  void RetryUnsavedPagesIn(const std::u16string& folder);
  // The first folder after m_folder in the job's chain (save folder, fallback folder, last
  // resort) that takes files and is no folder tried before; empty when there is none.
  std::u16string NextOutputFolder() const;
  // Notes, before output is written, that it holds the pages [first, end) of m_vecScanFiles.
  void NotePages(const std::u16string& output, std::size_t first, std::size_t end);
  void DropPageNotes();
  // The job's compression; an unknown one writes uncompressed and is told once.
  Compression ChooseCompression();
  // The PDF converter made no PDF of pages, for a reason not about the disk.
  void NotePdfFailure(const std::u16string& reason, std::vector<std::u16string>::const_iterator first,
                      std::vector<std::u16string>::const_iterator end);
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
  // The page moved to a new name in folder; page itself when it could not go there.
  std::u16string RescuePage(const std::u16string& page, const std::u16string& folder);
  // Where kept pages go out of the private folder: the folder the outputs went to, then the
  // fallback folder, then the last resort, each when it takes files and is not the one that
  // failed.
  std::vector<std::u16string> RescueFolders() const;
  // Moves every kept page of the private folder to the first of RescueFolders that takes it;
  // true when some page stays there.
  bool RescueUnsavedPages();
  // " The files are in ..." for each folder that holds an output or a page of the lists (only
  // folders where files really are), and the private folder when pages stay in it.
  std::u16string WhereTheFilesAre(bool pagesStay) const;
  // Tells the user with code that the destination failed (what) and where the files are.
  void ReportDestinationFailure(int code, const std::u16string& what);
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

  // Converts the converter's page list into output through a name of this process's own beside
  // it; output becomes the name the document took. The converter's result; a write failure
  // (kConvertWriteFailed) is noted.
  int ConvertPdfInto(std::u16string& output);

  int SaveOcrOutputs(int nType);
  IOcrEngine& OcrEngine() const;
  // The conversion of OCRConvertToFile; output becomes the name the document took. The
  // engine's result.
  int Convert(int nType, std::u16string& output, const std::string& language, int nPage);
  // Converts as Convert does; a failure releases the name and notes the failure, and the pages
  // [firstPage, endPage) of m_vecScanFiles are kept for the report.
  bool ConvertOcrOutput(int nType, std::u16string& output, const std::string& language, int nPage,
                        std::size_t firstPage, std::size_t endPage);
  std::u16string MakeOcrOutputName(int nType);
  std::string OcrLanguage() const;
  void HoldOcrBack(int nType, const std::u16string& output);
  // Lists, opens and hands on the outputs that were written; a page goes once it is in one.
  int FinishOcr(const std::vector<std::u16string>& outputs, const std::vector<bool>& pageInOutput, int conversions,
                const char* saver);

  OutputContext& m_context;
  std::u16string m_folder;
  std::optional<WriteFailure> m_failure;
  // The first OCR conversion's result that was no write failure (cancelled, engine missing...).
  std::optional<int> m_ocrFailure;
  // Pages left out of an output that the disk did not take; tried again in the next folder.
  std::set<std::u16string> m_unsavedPages;
  // Pages left out of an output for another reason (text not recognised, no PDF converter):
  // kept as images where the outputs go.
  std::set<std::u16string> m_keptPages;
  // Why the PDF converter made no PDF, when that was no write failure.
  std::optional<std::u16string> m_pdfFailure;
  bool m_toldCompression = false;
  // Notes of which pages each output holds (PageManifest), dropped once the pages are deleted.
  std::vector<std::string> m_pageNotes;
};
