// The savers of CSaveType: JPEG, single and multi-page TIFF through the image module, PDF
// through the converter library.
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/core/ProgramLog.h"
#include "output/core/CFileNamer.h"
#include "CSaveType.h"
#include "output/image/ImageConvert.h"
#include "TextConvert.h"
#include "ZvConvertLoader.h"
#include "output/core/DocumentPlacement.h"

namespace {

// Utf8 serves log lines and the converter's page list. Ansi serves the file calls of the image
// module, the file namer's helpers and the document placement.
std::string Utf8(const std::u16string& text) { return WideToUtf8(text.c_str()); }
std::string Ansi(const std::u16string& text) { return WStringToAnsi(text); }

// The converter's answer for a file that the disk did not take.
constexpr int kConvertWriteFailed = -4;

// The status handed to reportStatus when the job's compression has no known TIFF code.
constexpr int kUnknownCompressionStatus = 240;

// Lowercases only ASCII letters of the text after the last dot. "scan.JPG" matches, while
// "scan.jpeg", "a.jpg.tif" and a name with no dot do not.
bool HasJpgExtension(const std::u16string& path) {
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  std::u16string extension = path.substr(dot + 1);
  for (char16_t& c : extension)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return extension == u"jpg";
}

}  // namespace

// Pages that are already .jpg are passed through under their own names. The others are converted
// into newly named .jpg files. Failures never change the return of 1: a disk failure keeps the
// page in m_unsavedPages, and an unreadable page is only logged.
int CSaveType::SaveJPEG() {
  ButtonCfg& job = m_context.job;
  // Marks where this call's outputs begin, so that outputs listed by an earlier saver are not
  // opened again.
  const std::size_t earlier = m_vecOutFiles.size();
  for (const std::u16string& page : m_vecScanFiles) {
    std::u16string output = page;
    if (!HasJpgExtension(page)) {
      output = OutputName(u"jpg");
      int error = 0;
      const PageFile written =
          ConvertPageToJpegFile(Ansi(page), Ansi(output), job.nCompressionOption, ExistingOutputs(), &error);
      // The reserved name goes back to the namer on any failure. Only NotWritten, the disk
      // refusing the file, records the error and keeps the page as unsaved. Any other outcome
      // drops the page with a log line.
      if (written != PageFile::Written) {
        GetFileNamer()->ReleaseName(output);
        if (written == PageFile::NotWritten) {
          NoteWriteFailure(m_folder, error);
          m_unsavedPages.insert(page);
        } else {
          LogLine(LOG_ERROR, "CSaveType::SaveJPEG, %s not written: the page cannot be read", Utf8(output).c_str());
        }
        continue;
      }
    }
    m_vecOutFiles.push_back(output);
  }
  // Opening waits until every page is handled. Passed-through pages open as well as converted
  // ones.
  for (std::size_t i = earlier; i < m_vecOutFiles.size(); ++i) OpenUnlessCancelPending(m_vecOutFiles[i]);
  return 1;
}

// With no compression in the options, the job's named compression is logged and the TIFF falls
// back to None. The status is reported at most once per object, through m_toldCompression. The
// extension returned is "tiff" for LZW and "tif" for every other code. Only SaveMultiPageTIFF uses
// it.
CSaveType::Compression CSaveType::ChooseCompression() {
  std::optional<TiffCompression> code = m_context.options.compression;
  if (!code) {
    // As an unknown format is JPG: the shipped jobs' compression, which loses nothing.
    const std::u16string named = m_context.job.szCompressionOption;
    LogLine(LOG_WARN, "CSaveType, unknown TIFF compression %s, the TIFF is written uncompressed", Utf8(named).c_str());
    // m_toldCompression is set even when reportStatus is empty, so a later call neither reports
    // nor retries.
    if (!m_toldCompression && m_context.reportStatus)
      m_context.reportStatus(kUnknownCompressionStatus, u"The job names \"" + named + u"\".");
    m_toldCompression = true;
    code = TiffCompression::None;
  }
  return {*code, *code == TiffCompression::Lzw ? u"tiff" : u"tif"};
}

// There are three outcomes. Written needs a complete copy and a successful Close. NotWritten
// covers a writer that cannot be created (errno) and any disk error. Unreadable is a page that
// broke off with no disk error.
PageFile CSaveType::WriteSinglePageTiff(const std::u16string& page, const std::u16string& output,
                                        const Compression& compression) {
  auto tiff = TiffWriter::Create(Ansi(output), compression.code, m_context.job.nCompressionOption, ExistingOutputs());
  if (!tiff) {
    NoteWriteFailure(m_folder, errno);
    return PageFile::NotWritten;
  }
  const PageCopy copy = AppendPageToTiff(*tiff, Ansi(page));
  if (copy == PageCopy::Complete && tiff->Close()) return PageFile::Written;
  // A page that broke off is dropped with its file unfinished; only the disk's failures count.
  const int error = tiff->Error();
  // The error is read before reset, because the writer is gone afterwards.
  tiff.reset();
  // A complete copy whose Close failed counts as a disk failure even with error 0. For example,
  // Complete with Close false and Error 0 gives NotWritten, while a broken page with Error 0 gives
  // Unreadable.
  if (error != 0 || copy == PageCopy::Complete) {
    NoteWriteFailure(m_folder, error);
    return PageFile::NotWritten;
  }
  LogLine(LOG_ERROR, "CSaveType::SaveTIFF, %s not written: the page cannot be read", Utf8(output).c_str());
  return PageFile::Unreadable;
}

// Writes one file per page, always with the "tif" extension whatever the compression. Successful
// outputs open as they are written. FinishConversion then gets the outputs together with the
// per-page flags.
int CSaveType::SaveTIFF() {
  const Compression compression = ChooseCompression();
  std::vector<std::u16string> outputs;
  // Indexed like m_vecScanFiles. A page stays false when its file failed, whether it is counted as
  // unsaved or was unreadable.
  std::vector<bool> pageInOutput(m_vecScanFiles.size(), false);
  for (std::size_t i = 0; i < m_vecScanFiles.size(); ++i) {
    const std::u16string output = OutputName(u"tif");
    // The output's page range is half-open: page i alone is [i, i+1).
    NotePages(output, i, i + 1);
    const PageFile written = WriteSinglePageTiff(m_vecScanFiles[i], output, compression);
    if (written != PageFile::Written) {
      GetFileNamer()->ReleaseName(output);
      if (written == PageFile::NotWritten) m_unsavedPages.insert(m_vecScanFiles[i]);
      continue;
    }
    outputs.push_back(output);
    pageInOutput[i] = true;
    OpenUnlessCancelPending(output);
  }
  FinishConversion(outputs, pageInOutput, "SaveTIFF");
  return 1;
}

// Writes every page into one file. The keepAll path gives back the name, notes the failure, keeps
// every page as unsaved and still returns 1.
int CSaveType::SaveMultiPageTIFF() {
  const Compression compression = ChooseCompression();
  const std::u16string output = OutputName(compression.multiPageExtension);
  const auto keepAll = [&](int error) {
    GetFileNamer()->ReleaseName(output);
    NoteWriteFailure(m_folder, error);
    m_unsavedPages.insert(m_vecScanFiles.begin(), m_vecScanFiles.end());
    return 1;
  };
  NotePages(output, 0, m_vecScanFiles.size());
  auto tiff = TiffWriter::Create(Ansi(output), compression.code, m_context.job.nCompressionOption, ExistingOutputs());
  if (!tiff) return keepAll(errno);
  std::vector<bool> pageInOutput(m_vecScanFiles.size(), false);
  for (std::size_t i = 0; i < m_vecScanFiles.size(); ++i) {
    const PageCopy copy = AppendPageToTiff(*tiff, Ansi(m_vecScanFiles[i]));
    // A page that is not Complete stays out of the file and is flagged false. Only Unreadable
    // pages get a log line.
    pageInOutput[i] = copy == PageCopy::Complete;
    if (copy == PageCopy::Unreadable)
      LogLine(LOG_WARN, "CSaveType::SaveMultiPageTIFF, page left out: %s", Utf8(m_vecScanFiles[i]).c_str());
  }
  if (!tiff->Close()) {
    // When Close fails with pages written or a disk error, every page is kept as unsaved. When no
    // page could be read and there is no error, only the name is given back, and the pages are
    // neither unsaved nor listed in an output. For example, three unreadable pages give Pages() 0
    // and Error() 0, so that branch is taken.
    if (tiff->Pages() > 0 || tiff->Error() != 0) return keepAll(tiff->Error());
    GetFileNamer()->ReleaseName(output);
    LogLine(LOG_ERROR, "CSaveType::SaveMultiPageTIFF, %s not written: no page can be read; the pages stay",
            Utf8(output).c_str());
    return 1;
  }
  LogLine(LOG_INFO, "CSaveType::SaveMultiPageTIFF, %s written, %d pages", Utf8(output).c_str(),
          static_cast<int>(tiff->Pages()));
  OpenUnlessCancelPending(output);
  FinishConversion({output}, pageInOutput, "SaveMultiPageTIFF");
  return 1;
}

// A converter that cannot be loaded keeps every page through NotePdfFailure and returns 0.
// Otherwise each pass of the loop fills the converter's cleared list and writes one output. For 3
// pages, single-page mode gives the ranges [0,1), [1,2) and [2,3), while multi-page mode gives one
// range, [0,3).
int CSaveType::SavePDF(bool IsMultiPage) {
  if (!EnsureLoadZvConvert(m_context.convertLibrary)) {
    LogLine(LOG_ERROR, "CSaveType::SavePDF(IsMultiPage=%d), EnsureLoadZvConvert failed", IsMultiPage ? 1 : 0);
    NotePdfFailure(u"The PDF converter \"" + AnsiToWString(m_context.convertLibrary.c_str()) + u"\" cannot be loaded.",
                   m_vecScanFiles.begin(), m_vecScanFiles.end());
    return 0;
  }
  std::vector<std::u16string> outputs;
  std::vector<bool> pageInOutput(m_vecScanFiles.size(), false);
  for (std::size_t next = 0; next < m_vecScanFiles.size();) {
    std::u16string output = OutputName(u"pdf");
    g_pConvertHelper->ClearConvert(1);
    const std::size_t first = next;
    // The do-while adds at least one page per pass, so next always advances and the loop ends.
    do {
      g_pConvertHelper->AddFileToPDFList(Utf8(m_vecScanFiles[next++]).c_str());
    } while (IsMultiPage && next < m_vecScanFiles.size());
    NotePages(output, first, next);
    // The output may come back renamed to a "_NNN" variant, which is the name that gets listed and
    // opened.
    const int result = ConvertPdfInto(output);
    if (result != 0) {
      const auto begin = m_vecScanFiles.cbegin() + static_cast<long>(first);
      const auto end = m_vecScanFiles.cbegin() + static_cast<long>(next);
      // A write failure is the disk's: the pages become unsaved, and the errno was already noted.
      // Any other converter result keeps the pages with its number as the reason.
      if (result == kConvertWriteFailed) {
        m_unsavedPages.insert(begin, end);
      } else {
        NotePdfFailure(u"The PDF converter answered " + AnsiToWString(std::to_string(result).c_str()) + u".", begin,
                       end);
      }
      LogLine(LOG_ERROR, "CSaveType::SavePDF(IsMultiPage=%d), ConvertToPDF failed, result=%d", IsMultiPage ? 1 : 0,
              result);
      continue;
    }
    LogLine(LOG_INFO, "CSaveType::SavePDF(IsMultiPage=%d), ConvertToPDF succeed,%s, %d pages", IsMultiPage ? 1 : 0,
            Utf8(output).c_str(), static_cast<int>(next - first));
    outputs.push_back(output);
    std::fill(pageInOutput.begin() + static_cast<long>(first), pageInOutput.begin() + static_cast<long>(next), true);
    OpenUnlessCancelPending(output);
  }
  // Only the PDFs actually written join m_vecOutFiles.
  m_vecOutFiles.insert(m_vecOutFiles.end(), outputs.begin(), outputs.end());
  FinishConversion(outputs, pageInOutput, "SavePDF");
  // Returns 0 when no PDF was written, including when there are no pages.
  return outputs.empty() ? 0 : 1;
}

void CSaveType::NotePdfFailure(const std::u16string& reason, std::vector<std::u16string>::const_iterator first,
                               std::vector<std::u16string>::const_iterator end) {
  // The first reason stays. Later failures only add their pages to m_keptPages.
  if (!m_pdfFailure) m_pdfFailure = reason;
  m_keptPages.insert(first, end);
}

// The converter writes into an empty file reserved beside the output. That file is then moved into
// place under ExistingOutputs(), possibly taking a "_NNN" variant. errno is read at once so that a
// failed reservation still reports why. On success, the reserved name is given back only when the
// document took another name. On failure, the temporary is removed, the name released, and a write
// failure noted with its errno.
int CSaveType::ConvertPdfInto(std::u16string& output) {
  const std::u16string named = output;
  const std::string temporary = ReserveNameBeside(Ansi(output));
  int error = errno;
  // An empty temporary means no file could be made, so the converter is not called and the result
  // is a write failure.
  int result = temporary.empty() ? kConvertWriteFailed
                                 : g_pConvertHelper->ConvertToPDF(Utf8(AnsiToWString(temporary)).c_str(),
                                                                  m_context.job.nCompressionOption);
  if (result == 0) {
    std::string written;
    error = MoveDocumentIntoPlace(temporary, Ansi(output), ExistingOutputs(), written);
    if (error == 0) {
      output = AnsiToWString(written);
      if (output != named) GetFileNamer()->ReleaseName(named);
      return 0;
    }
    // A move that fails turns a converter success into a write failure, noted with the move's
    // errno.
    result = kConvertWriteFailed;
  } else if (result == kConvertWriteFailed) {
    // The converter's own write failure comes with no errno, so 0 is noted.
    error = 0;
  }
  if (!temporary.empty()) std::remove(temporary.c_str());
  GetFileNamer()->ReleaseName(named);
  if (result == kConvertWriteFailed) NoteWriteFailure(m_folder, error);
  return result;
}
