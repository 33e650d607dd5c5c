/*
 * Edits the job's file-name template, next serial number and overwrite flag in a modal dialog. The
 * template list comes from the hardware layer's stored templates, and the edit box starts from the
 * record's template. Typing or choosing a row restarts a one-shot timer, and changing the number
 * calls UpdateExample directly. UpdateExample asks the hardware layer to build one or two sample
 * names and adds the extension of the format chosen on the destination page. OK writes the record,
 * and a typed template that is not empty is also added to the hardware layer's list.
 */
#include "CFileNameSetDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "CDestinationDlg.h"
#include "CFormatCaptions.h"
#include "Fenrowe.h"
#include "SettingsText.h"
#include "StatusReport.h"
#include "widgets/UiEnv.h"
#include "ZvScan_HLDHelper.h"

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 325;
constexpr int kCaptionX = 4;
constexpr int kFieldX = 140;
constexpr char16_t kDefaultTemplate[] = u"<now>_<####>";
// The hardware layer's name and template buffers.
constexpr std::size_t kNameChars = HLD_PATH_CHARS;

// The serial number a text gives: digits only (none counts as 0) up to the limit; -1 otherwise.
int ParseSequence(const QString& text) {
  // Accumulates in a long long and checks the limit after every digit, so a long run of digits
  // stops before it can overflow. For example, "42" gives 42, "" gives 0, and "4a" and "-1" give
  // -1.
  long long value = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    value = value * 10 + (c.unicode() - u'0');
    if (value > CFileNameSetDlg::kSerialLimit) return -1;
  }
  return static_cast<int>(value);
}

}  // namespace

CFileNameSetDlg::CFileNameSetDlg(ButtonCfg& record, ZvScan_HLDHelper& hld, QWidget* parent)
    : QDialog(parent), CMsgWindow(this), m_cfg(record), m_hld(hld) {
  setWindowTitle(QStringLiteral("Dialog"));
  m_lblTemplate = new QLabel(this);
  m_cmbTemplate = new QComboBox(this);
  m_cmbTemplate->setEditable(true);
  // Enter does not add typed text to the list; new templates reach it only through the hardware
  // layer on OK.
  m_cmbTemplate->setInsertPolicy(QComboBox::NoInsert);
  m_lblExampleCaption = new QLabel(this);
  m_lblExample = new QLabel(this);
  m_lblTagHelp = new QLabel(this);
  m_lblTagsLeft = new QLabel(this);
  m_lblTagsRight = new QLabel(this);
  m_lblSequence = new QLabel(this);
  m_edtSequence = new QLineEdit(this);
  m_edtSequence->setAlignment(Qt::AlignRight);
  m_chkOverwrite = new QCheckBox(this);
  m_btnOk = new QPushButton(this);
  m_btnCancel = new QPushButton(this);
  m_btnOk->setDefault(true);
  for (QLabel* label : {m_lblTemplate, m_lblExampleCaption, m_lblTagHelp, m_lblSequence}) {
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  for (QLabel* label : {m_lblTagsLeft, m_lblTagsRight}) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
  }
  LayoutControls();
  FillTemplateList();
  // With no row selected, the edit shows the record's template even when it matches no list row.
  m_cmbTemplate->setCurrentIndex(-1);
  m_cmbTemplate->setEditText(FieldText(m_cfg.szFileNameTemplate));

  connect(m_btnOk, &QPushButton::clicked, this, &CFileNameSetDlg::OnBnClickedOk);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_edtSequence, &QLineEdit::textChanged, this, &CFileNameSetDlg::UpdateExample);
  // textEdited fires only for user typing, not for setEditText, so loading the record does not
  // start the example timer.
  connect(m_cmbTemplate->lineEdit(), &QLineEdit::textEdited, this, &CFileNameSetDlg::OnCbnEditchangeTemplate);
  // activated fires when the user picks a row, which marks the text as coming from the list.
  connect(m_cmbTemplate, &QComboBox::activated, this, &CFileNameSetDlg::OnCbnSelchangeTemplate);
}

void CFileNameSetDlg::LayoutControls() {
  // The captions end 10 pixels before their fields, aligned right; they may start nearer the
  // edge than the fields end from it, for the longer captions ("Следующий номер:").
  const auto caption = [](QLabel* label, int y) { label->setGeometry(kCaptionX, y, kFieldX - 10 - kCaptionX, 24); };
  caption(m_lblTemplate, 20);
  m_cmbTemplate->setGeometry(kFieldX, 20, 360, 24);
  caption(m_lblExampleCaption, 56);
  m_lblExample->setGeometry(kFieldX, 56, 360, 24);
  caption(m_lblTagHelp, 92);
  // The right column's longest entry ("<#> to <######>  number") keeps to one line.
  m_lblTagsLeft->setGeometry(kFieldX, 96, 150, 116);
  m_lblTagsRight->setGeometry(295, 96, 215, 116);
  caption(m_lblSequence, 222);
  m_edtSequence->setGeometry(kFieldX, 222, 120, 24);
  m_chkOverwrite->setGeometry(kFieldX, 252, 360, 24);
  m_btnOk->setGeometry(290, 288, 100, 26);
  m_btnCancel->setGeometry(400, 288, 100, 26);
  setFixedSize(kWidth, kHeight);
}

// Templates that do not fit the job's field whole are left out: a cut one would name other files.
void CFileNameSetDlg::FillTemplateList() {
  m_cmbTemplate->clear();
  int count = 0;
  // If the count cannot be read, the list stays empty. A template that fails to load is skipped
  // and the loop goes on.
  if (m_hld.GetFileNameTemplateCount(&count) != 0) return;
  QStringList templates;
  char16_t buffer[kNameChars] = {};
  for (int i = 0; i < count; ++i) {
    if (m_hld.GetFileNameTemplate(i, buffer) != 0) continue;
    const QString text = QString::fromStdU16String(BufferText(buffer, kNameChars));
    if (FitsField(text)) templates << text;
  }
  // The list is sorted without regard to case, not in the hardware layer's order.
  templates.sort(Qt::CaseInsensitive);
  m_cmbTemplate->addItems(templates);
}

void CFileNameSetDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LoadUIText();
  LoadSetting();
  // A 5 ms timer draws the example once the dialog is up, after LoadSetting has set the template
  // and number.
  RestartExampleTimer(5);
}

void CFileNameSetDlg::LoadUIText() {
  setWindowTitle(UiText(83));
  m_lblTemplate->setText(UiText(84));
  m_lblExampleCaption->setText(UiText(85));
  m_lblTagHelp->setText(UiText(86));
  m_lblTagsLeft->setText(UiText(87));
  m_lblTagsRight->setText(UiText(88));
  m_lblSequence->setText(UiText(89));
  m_chkOverwrite->setText(UiText(90));
  m_btnOk->setText(UiText(36));
  m_btnCancel->setText(UiText(35));
}

void CFileNameSetDlg::LoadSetting() {
  m_cmbTemplate->setCurrentIndex(-1);
  m_cmbTemplate->setEditText(FieldText(m_cfg.szFileNameTemplate));
  m_bListItemChosen = false;
  m_nSequence = m_cfg.nFileNameSN;
  m_chkOverwrite->setChecked(m_cfg.bOverWrite != 0);
  // Setting the number raises the edit's change notice, which redraws the example when the text
  // differs.
  m_edtSequence->setText(QString::number(m_nSequence));
}

void CFileNameSetDlg::RestartExampleTimer(unsigned milliseconds) {
  // Killing first makes each call restart the countdown. Fast typing keeps pushing the example
  // back until 500 ms pass without a keystroke, while picking a row redraws after 1 ms.
  KillTimer(IDT_FILENAME_EXAMPLE);
  SetTimer(IDT_FILENAME_EXAMPLE, milliseconds);
}

void CFileNameSetDlg::OnCbnEditchangeTemplate() {
  m_bListItemChosen = false;
  RestartExampleTimer(500);
}

void CFileNameSetDlg::OnCbnSelchangeTemplate() {
  m_bListItemChosen = true;
  RestartExampleTimer(1);
}

void CFileNameSetDlg::OnTimer(unsigned id) {
  if (id != IDT_FILENAME_EXAMPLE) return;
  // The timer is killed on its first tick, so each restart gives exactly one redraw.
  KillTimer(IDT_FILENAME_EXAMPLE);
  UpdateExample();
}

QString CFileNameSetDlg::ExampleExtension() const {
  static constexpr std::pair<int, const char*> kExtensions[] = {
      {kSlotFormatJpg, "jpg"},       {kSlotFormatBmp, "bmp"}, {kSlotFormatPng, "png"},      {kSlotFormatTiff, "tif"},
      {kSlotFormatMultiTiff, "tif"}, {kSlotFormatPdf, "pdf"}, {kSlotFormatMultiPdf, "pdf"}, {kSlotFormatRtf, "rtf"},
      {kSlotFormatXlsx, "xlsx"},     {kSlotFormatTxt, "txt"}};
  const QString format = QString::fromStdU16String(g_strCurFileFormat);
  for (const auto& [slot, extension] : kExtensions) {
    // The caption is matched against each format's text in the current language. An empty or
    // unmatched caption gives jpg, and both TIFF slots and both PDF slots each share one
    // extension.
    if (!format.isEmpty() && format == UiText(slot)) return QString::fromLatin1(extension);
  }
  return QStringLiteral("jpg");
}

bool CFileNameSetDlg::BuildName(const std::u16string& templ, int* serial, QString& name) {
  char16_t buffer[kNameChars] = {};
  // The hardware layer may advance the serial through the pointer. On a nonzero status, name is
  // left as it was and false is returned.
  if (m_hld.BuildFileNameByTemplate(templ.c_str(), serial, buffer, 0) != 0) return false;
  name = QString::fromStdU16String(BufferText(buffer, kNameChars));
  return true;
}

void CFileNameSetDlg::UpdateExample() {
  const int parsed = ParseSequence(m_edtSequence->text());
  if (parsed < 0) {
    ReportStatus(this, STATUS_BAD_SEQUENCE);
    // Writing the edit raises its change notice again, which shows the restored number's example.
    m_edtSequence->setText(QString::number(m_nSequence));
    return;
  }
  m_nSequence = parsed;
  const QString extension = ExampleExtension();
  // The template is cut to one character less than the hardware layer's buffer before building.
  const std::u16string templ = m_cmbTemplate->currentText().left(kNameChars - 1).toStdU16String();
  int working = m_nSequence;
  QString first;
  if (!BuildName(templ, &working, first)) return;
  QString second;
  // A second name is shown only when building the first advanced the working serial past the
  // stored number. It is built from the advanced serial and shown four spaces after the first. A
  // template that does not advance the serial shows one name.
  if (working > m_nSequence && BuildName(templ, &working, second)) {
    m_lblExample->setText(QStringLiteral("%1.%2    %3.%2").arg(first, extension, second));
    return;
  }
  m_lblExample->setText(QStringLiteral("%1.%2").arg(first, extension));
}

void CFileNameSetDlg::OnBnClickedOk() {
  // An empty number is saved as 0 after the notice, and the dialog still closes. Other bad numbers
  // never get here, because UpdateExample restores the last valid one on every change.
  if (m_edtSequence->text().isEmpty()) {
    ReportStatus(this, STATUS_BAD_SEQUENCE);
    m_nSequence = 0;
  }
  m_cfg.nFileNameSN = m_nSequence;
  m_cfg.bOverWrite = m_chkOverwrite->isChecked() ? 1 : 0;
  // At most the field's 255 characters, cut as the configuration library cuts a text.
  char16_t typed[kCfgTextChars] = {};
  SetFieldText(typed, m_cmbTemplate->currentText());
  // Reading the cut text back makes the template added to the hardware layer's list the same as
  // the one stored in the record.
  const QString text = FieldText(typed);
  // Only a template that was typed, not picked from the list, and is not empty is added.
  if (!m_bListItemChosen && !text.isEmpty()) m_hld.AddFileNameTemplate(text.toStdU16String().c_str());
  // An empty template stores kDefaultTemplate instead.
  SetFieldText(m_cfg.szFileNameTemplate, text.isEmpty() ? QString::fromUtf16(kDefaultTemplate) : text);
  accept();
}
