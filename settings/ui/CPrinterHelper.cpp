/*
 * Wraps CUPS printer queries for the settings pages: listing destinations into combo boxes,
 * reading paper names and sizes, and writing a printer's options back as user defaults. Printer
 * and paper names are kept as UTF-16 and converted to UTF-8 for each CUPS call. FillPaperList is
 * the one method that fills the cached per-paper sizes and the landscape flag read by
 * GetPaperSizeDots and GetPaperSizeMM, so those return {0, 0} until it has run for the current
 * printer. Errors go to the injected error callback, or to a message box when none was given.
 */
#include "CPrinterHelper.h"

#include <algorithm>
#include <cstring>

#include <QComboBox>

#include "CupsDestination.h"
#include "Fenrowe.h"
#include "MessageBox.h"
#include "TextConvert.h"

namespace {

// CUPS media sizes and margins are in hundredths of a millimetre.
constexpr int kHundredthsPerMm = 100;
constexpr double kMmPerInch = 25.4;

std::string Utf8(const std::u16string& text) { return WideToUtf8(text.c_str()); }
std::u16string Wide(const std::string& text) { return Utf8ToWString(text.c_str()); }

// Landscape when orientation-requested is the IPP value 4, or when a "landscape" option is present
// with any value.
bool IsLandscape(const cups_dest_t& dest) {
  const char* orientation = cupsGetOption("orientation-requested", dest.num_options, dest.options);
  return (orientation != nullptr && std::strcmp(orientation, "4") == 0) ||
         cupsGetOption("landscape", dest.num_options, dest.options) != nullptr;
}

// findText gives -1 for a missing name, and setting -1 leaves the list with no selection.
int SelectName(QComboBox* combo, const std::u16string& name) {
  const int index = combo->findText(QString::fromStdU16String(name));
  combo->setCurrentIndex(index);
  return index;
}

}  // namespace

CPrinterHelper::CPrinterHelper(Log log, ErrorBox showError)
    : m_log(std::move(log)), m_showError(std::move(showError)) {}

CPrinterHelper::~CPrinterHelper() = default;

void CPrinterHelper::LogLine(int level, const std::string& line) const {
  if (m_log) m_log(level, line);
}

void CPrinterHelper::ShowSystemError(int code, const std::string& text, const QString& caption) const {
  // The code is appended to the text in brackets, as in "text (5)".
  const QString message = QString::fromStdString(text) + QStringLiteral(" (%1)").arg(code);
  if (m_showError) {
    m_showError(message, caption);
  } else {
    ShowMessageBox(nullptr, message, caption, MB_OK);
  }
}

// Appends to m_arrPrinterNames without clearing it. Returns -1 after showing the CUPS error, 1
// otherwise.
int CPrinterHelper::EnumPrinters2() {
  LogLine(LOG_DEBUG, "EnumPrinters2 start...");
  std::vector<std::string> names;
  if (!ListCupsDestinations(names)) {
    const CupsError error = LastCupsError();
    ShowSystemError(error.code, error.text, QStringLiteral("EnumPrinters failed: %1").arg(error.code));
    return -1;
  }
  LogLine(LOG_DEBUG, "EnumPrinters2 end. dwReturned=" + std::to_string(names.size()));
  for (const std::string& name : names) m_arrPrinterNames.push_back(Wide(name));
  return 1;
}

int CPrinterHelper::FillPrinterCombo(QComboBox* combo) {
  if (combo == nullptr) return 0;
  combo->clear();
  m_arrPrinterNames.clear();
  // The result is not checked: after a failure the list stays empty and the combo is left empty.
  EnumPrinters2();
  // Names are added in reverse, so the last destination CUPS listed comes first.
  for (auto name = m_arrPrinterNames.rbegin(); name != m_arrPrinterNames.rend(); ++name)
    combo->addItem(QString::fromStdU16String(*name));
  combo->setCurrentIndex(-1);
  return static_cast<int>(m_arrPrinterNames.size());
}

std::u16string CPrinterHelper::GetFirstPrinterName() {
  EnumPrinters2();
  // front() is the oldest entry in the list, which can come from an earlier call because
  // EnumPrinters2 does not clear it.
  return m_arrPrinterNames.empty() ? std::u16string() : m_arrPrinterNames.front();
}

// The caller owns the result and frees it with FreePrinterInfo. The options are copied into the
// info's own array, so the destination can be freed before returning.
PrinterInfo* CPrinterHelper::GetPrinterInfo(const std::u16string& name) {
  cups_dest_t* dest = OpenPrinterByName(name);
  if (dest == nullptr) return nullptr;
  auto* info = new PrinterInfo;
  info->name = Wide(dest->name);
  if (const char* uri = cupsGetOption("device-uri", dest->num_options, dest->options)) info->deviceUri = uri;
  for (int i = 0; i < dest->num_options; ++i)
    info->numOptions = cupsAddOption(dest->options[i].name, dest->options[i].value, info->numOptions, &info->options);
  ClosePrinter(dest);
  return info;
}

void CPrinterHelper::FreePrinterInfo(PrinterInfo* info) {
  if (info == nullptr) return;
  cupsFreeOptions(info->numOptions, info->options);
  delete info;
}

cups_dest_t* CPrinterHelper::OpenPrinterByName(const std::u16string& name) {
  // An empty name gives null without asking CUPS.
  if (name.empty()) return nullptr;
  return cupsGetNamedDest(CUPS_HTTP_DEFAULT, Utf8(name).c_str(), nullptr);
}

void CPrinterHelper::ClosePrinter(cups_dest_t* printer) {
  if (printer != nullptr) cupsFreeDests(1, printer);
}

int CPrinterHelper::SetPrinterDevMode(const PrinterInfo* info) {
  if (info == nullptr) return 0;
  cups_dest_t* dest = OpenPrinterByName(info->name);
  if (dest == nullptr) return 0;
  // The destination is opened only to check that the printer exists.
  ClosePrinter(dest);
  // Returns 1 when CUPS stored the options as the user's defaults, 0 otherwise.
  return SetCupsUserDefaults(Utf8(info->name), info->numOptions, info->options) ? 1 : 0;
}

int CPrinterHelper::GetPaperNames(const std::u16string& printer, std::vector<std::u16string>& names) {
  // An empty printer name counts as success with no names added.
  if (printer.empty()) return 1;
  std::unique_ptr<CupsDestination> destination = CupsDestination::Open(Utf8(printer));
  if (!destination || destination->Info() == nullptr) return 0;
  for (const cups_size_t& size : destination->Media()) names.push_back(Wide(destination->MediaName(size)));
  return 1;
}

int CPrinterHelper::FillPaperList(std::vector<std::u16string>& names, QComboBox* combo) {
  std::unique_ptr<CupsDestination> destination = CupsDestination::Open(Utf8(m_strPrinterName));
  if (!destination || destination->Info() == nullptr) return 0;
  // The caches are cleared only after the destination opens, so a failed open keeps the previous
  // sizes.
  m_paperDots.clear();
  m_paperMM.clear();
  m_landscape = IsLandscape(*destination->Dest());
  for (const cups_size_t& size : destination->Media()) {
    names.push_back(Wide(destination->MediaName(size)));
    // A4, 21000 by 29700 hundredths, gives 210 by 297 mm. At 8 dots per mm that is 1680 by 2376
    // dots; the cast truncates any fraction.
    const std::pair<int, int> mm{size.width / kHundredthsPerMm, size.length / kHundredthsPerMm};
    m_paperMM.push_back(mm);
    m_paperDots.emplace_back(static_cast<int>(mm.first * m_dDotsPerMM), static_cast<int>(mm.second * m_dDotsPerMM));
  }
  // Items are added to whatever the combo already holds; callers clear it first.
  if (combo != nullptr)
    for (const std::u16string& name : names) combo->addItem(QString::fromStdU16String(name));
  cups_size_t current{};
  // With no default media, m_strPaperName keeps its earlier value and nothing is selected.
  if (destination->DefaultMedia(current)) {
    m_strPaperName = Wide(destination->MediaName(current));
    if (combo != nullptr) SelectName(combo, m_strPaperName);
  }
  return 1;
}

void CPrinterHelper::SetPrinterAndFillPapers(const std::u16string& printer, QComboBox* combo) {
  m_strPrinterName = printer;
  m_paperDots.clear();
  m_paperMM.clear();
  // With no combo, the printer is recorded and the caches are emptied, but no paper list is read.
  if (combo == nullptr) return;
  combo->clear();
  m_arrPaperNames.clear();
  if (FillPaperList(m_arrPaperNames, combo) == 0) ShowInvalidPrinter();
}

int CPrinterHelper::FillPaperCombo(const std::u16string& printer, QComboBox* combo) {
  if (combo == nullptr) return 0;
  combo->clear();
  m_arrPaperNames.clear();
  // Only a printer that cannot be opened reaches here; an empty name succeeds with no papers.
  if (GetPaperNames(printer, m_arrPaperNames) == 0) {
    ShowInvalidPrinter();
    return 0;
  }
  for (const std::u16string& name : m_arrPaperNames) combo->addItem(QString::fromStdU16String(name));
  std::u16string current;
  // The printer's default paper is selected when it is in the list; otherwise the selection is
  // cleared.
  if (GetCurrentPaperName(printer, current)) SelectName(combo, current);
  return static_cast<int>(m_arrPaperNames.size());
}

void CPrinterHelper::ShowInvalidPrinter() const {
  const QString text = QStringLiteral("当前打印机无效，请选择另外一台打印机.");
  if (m_showError) {
    m_showError(text, QString());
  } else {
    ShowMessageBox(nullptr, text, QString(), MB_OK | MB_TOPMOST);
  }
}

std::pair<int, int> CPrinterHelper::Oriented(std::pair<int, int> size) const {
  // In landscape the width and height are swapped, so 210 by 297 becomes 297 by 210.
  return m_landscape ? std::pair<int, int>{size.second, size.first} : size;
}

std::pair<int, int> CPrinterHelper::GetPaperSizeDots(int index) const {
  // An index out of range, including -1 for no selection, gives {0, 0}.
  if (index < 0 || index >= static_cast<int>(m_paperDots.size())) return {0, 0};
  return Oriented(m_paperDots[index]);
}

std::pair<int, int> CPrinterHelper::GetPaperSizeMM(int index) const {
  if (index < 0 || index >= static_cast<int>(m_paperMM.size())) return {0, 0};
  return Oriented(m_paperMM[index]);
}

std::u16string CPrinterHelper::GetPaperNameById(const std::u16string& printer, const std::string& mediaId) {
  std::unique_ptr<CupsDestination> destination = CupsDestination::Open(Utf8(printer));
  if (!destination) return {};
  // The match is on the media id, not the shown name; an empty string means no match or no
  // destination.
  for (const cups_size_t& size : destination->Media())
    if (mediaId == size.media) return Wide(destination->MediaName(size));
  return {};
}

bool CPrinterHelper::GetCurrentPaperName(const std::u16string& printer, std::u16string& name) {
  std::unique_ptr<CupsDestination> destination = CupsDestination::Open(Utf8(printer));
  cups_size_t current{};
  if (!destination || !destination->DefaultMedia(current)) return false;
  name = Wide(destination->MediaName(current));
  return true;
}

int CPrinterHelper::SelectFirstPrinter() {
  EnumPrinters2();
  if (!m_arrPrinterNames.empty()) {
    m_strPrinterName = m_arrPrinterNames.front();
    GetCurrentPaperName(m_strPrinterName, m_strPaperName);
  }
  return static_cast<int>(m_arrPrinterNames.size());
}

std::pair<int, int> CPrinterHelper::GetPrinterPixelSize(const std::u16string& printer) {
  std::unique_ptr<CupsDestination> destination = CupsDestination::Open(Utf8(printer));
  cups_size_t size{};
  if (!destination || !destination->DefaultMedia(size)) return {0, 0};
  // The resolution is divided by 2540 hundredths per inch. At 300 dpi, an A4 width of 21000 less
  // two 423 margins is 20154, giving 2380 dots after truncation.
  const double dotsPerHundredth = destination->Resolution() / (kMmPerInch * kHundredthsPerMm);
  return {static_cast<int>((size.width - size.left - size.right) * dotsPerHundredth),
          static_cast<int>((size.length - size.top - size.bottom) * dotsPerHundredth)};
}

std::pair<int, int> CPrinterHelper::GetPrinterPhysicalSize(const std::u16string& printer) {
  std::unique_ptr<CupsDestination> destination = CupsDestination::Open(Utf8(printer));
  cups_size_t size{};
  if (!destination || !destination->DefaultMedia(size)) return {0, 0};
  // The printable area of the default media in whole millimetres, truncated.
  return {(size.width - size.left - size.right) / kHundredthsPerMm,
          (size.length - size.top - size.bottom) / kHundredthsPerMm};
}

// Makes the first listed media the printer's user default. Returns 0 when the destination, its
// info or its media list is missing.
int CPrinterHelper::SetPaper(const std::u16string& printer) {
  std::unique_ptr<CupsDestination> destination = CupsDestination::Open(Utf8(printer));
  if (!destination) return 0;
  const std::vector<cups_size_t> media = destination->Media();
  PrinterInfo* info = GetPrinterInfo(printer);
  if (info == nullptr || media.empty()) {
    // FreePrinterInfo accepts null, so this covers a missing info as well as an empty media list.
    FreePrinterInfo(info);
    return 0;
  }
  info->numOptions = cupsAddOption("media", media.front().media, info->numOptions, &info->options);
  const int applied = SetPrinterDevMode(info);
  FreePrinterInfo(info);
  return applied;
}
