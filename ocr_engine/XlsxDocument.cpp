/*
 * Builds the workbook through libxlsxwriter. Begin creates it in constant-memory mode, AddPage
 * adds one sheet per page and writes the page's lines into column A, and Finish writes and frees
 * it through workbook_close. The destructor closes a workbook left open so that its memory is
 * released.
 */
#include "XlsxDocument.h"

#include <xlsxwriter.h>

#include <sstream>
#include <utility>

#include "EngineLog.h"
#include "PageRecognizer.h"

XlsxDocument::XlsxDocument(std::string path) : m_path(std::move(path)) {}

XlsxDocument::~XlsxDocument() {
  // libxlsxwriter frees a workbook only by writing it; the caller discards the partial file.
  if (m_workbook) workbook_close(m_workbook);
}

bool XlsxDocument::Begin() {
  // Constant memory: each sheet's rows go to a temporary file as they are written.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  m_workbook = workbook_new_opt(m_path.c_str(), &options);
  return m_workbook != nullptr;
}

bool XlsxDocument::AddPage(PageRecognizer& recognizer, int pageNumber) {
  // Page 3 gives the sheet "Page 3".
  const std::string name = "Page " + std::to_string(pageNumber);
  lxw_worksheet* sheet = workbook_add_worksheet(m_workbook, name.c_str());
  if (!sheet) return false;
  std::istringstream lines(recognizer.Text());
  lxw_row_t row = 0;
  for (std::string line; std::getline(lines, line);) {
    // Lines of only spaces and tabs are skipped without advancing row, so the written lines fill
    // consecutive rows from 0.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const lxw_error error = worksheet_write_string(sheet, row++, 0, line.c_str(), nullptr);
    if (error != LXW_NO_ERROR) {
      EngineLog("cannot write a line of page %d to the workbook: %s", pageNumber, lxw_strerror(error));
      return false;
    }
  }
  return true;
}

bool XlsxDocument::Finish() {
  // The exchange leaves m_workbook null so that the destructor does not close it again.
  const lxw_error error = workbook_close(std::exchange(m_workbook, nullptr));
  if (error != LXW_NO_ERROR) EngineLog("cannot write the workbook: %s", lxw_strerror(error));
  return error == LXW_NO_ERROR;
}
