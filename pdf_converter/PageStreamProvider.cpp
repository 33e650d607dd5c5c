/*
 * qpdf calls provideStreamData for each stream while it writes. Each stream must first be
 * registered with Add. The page is found by object id, then copied or encoded into the pipeline,
 * and the pipeline is finished. Any failure throws a runtime_error naming the file, which aborts
 * qpdf's write.
 */
#include "PageStreamProvider.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include <qpdf/Pipeline.hh>
#include <sys/stat.h>

#include "output/image/ImageConvert.h"

namespace {

class PipelineSink : public ByteSink {
 public:
  // Pipeline::write returns nothing, so errors can only arrive as exceptions; this therefore
  // always reports success.
  explicit PipelineSink(Pipeline& pipeline) : m_pipeline(pipeline) {}
  bool Write(const uint8_t* data, std::size_t size) override {
    m_pipeline.write(data, size);
    return true;
  }

 private:
  Pipeline& m_pipeline;
};

[[noreturn]] void Fail(const std::string& what, const PdfPageImage& page) {
  throw std::runtime_error(what + ": " + page.path);
}

}  // namespace

void PageStreamProvider::provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) {
  const auto page = m_pages.find(og);
  if (page == m_pages.end()) throw std::runtime_error("no page image for a stream");
  if (page->second.embedAsIs) {
    CopyFile(page->second, *pipeline);
  } else {
    Encode(page->second, *pipeline);
  }
  // finish is reached only after a complete write; a throw skips it.
  pipeline->finish();
}

// The file goes to qpdf in one write from a buffer kept for the next page: qpdf buffers each
// stream, and a buffer grown piece by piece, or made anew per page, costs more than the copy.
void PageStreamProvider::CopyFile(const PdfPageImage& page, Pipeline& pipeline) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(page.path.c_str(), "rb"), std::fclose);
  if (!file) Fail("page image cannot be opened", page);
  struct stat st {};
  // An empty file is refused like an unreadable one.
  if (::fstat(::fileno(file.get()), &st) != 0 || st.st_size <= 0) Fail("page image cannot be read", page);
  const auto size = static_cast<std::size_t>(st.st_size);
  // The buffer only grows. A 2 MB page followed by a 1 MB page reuses the 2 MB buffer, left
  // uninitialised since fread fills it.
  if (size > m_bufferSize) {
    m_buffer = std::make_unique_for_overwrite<unsigned char[]>(size);
    m_bufferSize = size;
  }
  // A short read, such as a file shrunk after fstat, fails the page.
  if (std::fread(m_buffer.get(), 1, size, file.get()) != size) Fail("page image cannot be read", page);
  pipeline.write(m_buffer.get(), size);
}

void PageStreamProvider::Encode(const PdfPageImage& page, Pipeline& pipeline) const {
  auto reader = OpenImageReader(page.path);
  // The size is checked against the probe, so a file replaced since probing is refused rather than
  // drawn into the wrong page box.
  if (!reader || reader->Info().width != page.width || reader->Info().height != page.height)
    Fail("page image changed or cannot be opened", page);
  PipelineSink sink(pipeline);
  if (EncodePageAsJpeg(*reader, sink, m_jpegQuality) != PageCopy::Complete) Fail("page image cannot be read", page);
}
