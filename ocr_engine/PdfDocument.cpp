#include "PdfDocument.h"

#include <tesseract/baseapi.h>
#include <tesseract/renderer.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "PageRecognizer.h"

namespace {

// Tesseract's renderer opens "<base>.pdf" itself, and a name that ends in ".pdf" is what a file
// manager or a "*.pdf" pattern takes for a finished document. A partial file named otherwise is
// reached through a link "document.pdf" in a private folder of its own, which goes again as soon
// as the renderer holds the file open.
std::unique_ptr<tesseract::TessPDFRenderer> OpenRenderer(const std::string& path, const std::string& tessdata) {
  constexpr std::string_view kExtension = ".pdf";
  if (path.ends_with(kExtension)) {
    const std::string base = path.substr(0, path.size() - kExtension.size());
    return std::make_unique<tesseract::TessPDFRenderer>(base.c_str(), tessdata.c_str(), false);
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/QuillonPdf-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return nullptr;
  std::unique_ptr<tesseract::TessPDFRenderer> renderer;
  std::error_code error;
  const std::string target = std::filesystem::absolute(path, error).string();
  const std::string link = folder + "/document.pdf";
  if (!error && ::symlink(target.c_str(), link.c_str()) == 0) {
    renderer = std::make_unique<tesseract::TessPDFRenderer>((folder + "/document").c_str(), tessdata.c_str(), false);
    ::unlink(link.c_str());
  }
  ::rmdir(folder.c_str());
  return renderer;
}

}  // namespace

PdfDocument::PdfDocument(std::string path, std::string title, std::string tessdata)
    : m_path(std::move(path)), m_title(std::move(title)), m_tessdata(std::move(tessdata)) {}

PdfDocument::~PdfDocument() = default;

bool PdfDocument::Begin() {
  m_renderer = OpenRenderer(m_path, m_tessdata);
  return m_renderer != nullptr && m_renderer->happy() && m_renderer->BeginDocument(m_title.c_str());
}

bool PdfDocument::AddPage(PageRecognizer& recognizer, int) { return m_renderer->AddImage(&recognizer.Api()); }

bool PdfDocument::Finish() {
  const bool ended = m_renderer->EndDocument();
  // Destroying the renderer closes the file.
  m_renderer.reset();
  return ended;
}
