/*
 * Writes the pages' recognised text unchanged to the file opened by Begin, with a form feed before
 * each page after the first; the destructor closes a file left open.
 */
#include "TextDocument.h"

#include <utility>

#include "PageRecognizer.h"

TextDocument::TextDocument(std::string path) : m_path(std::move(path)) {}

TextDocument::~TextDocument() {
  if (m_file) std::fclose(m_file);
}

bool TextDocument::Begin() {
  m_file = std::fopen(m_path.c_str(), "wb");
  return m_file != nullptr;
}

bool TextDocument::AddPage(PageRecognizer& recognizer, int pageNumber) {
  std::string text = pageNumber > 1 ? "\f" : "";
  text += recognizer.Text();
  return std::fwrite(text.data(), 1, text.size(), m_file) == text.size();
}

bool TextDocument::Finish() {
  // The exchange leaves m_file null so that the destructor skips it.
  const bool closed = std::fclose(std::exchange(m_file, nullptr)) == 0;
  return closed;
}
