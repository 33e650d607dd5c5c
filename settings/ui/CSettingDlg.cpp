/*
 * Runs the settings window: a strip of four job buttons, the scan-to list, and three tabbed pages
 * that all edit the one record m_record inside m_wndView. Selecting a button reads that button's
 * job file into m_record and shows the destination page. Another button, Apply or OK first has the
 * visible page save into m_record, then writes it back through WriteRecord. m_strSourcePath and
 * m_nReadSerial record where and with which serial the record was last read, which WriteRecord
 * uses to choose copying or editing in place. Scrolling moves the page ShowPage showed last, using
 * heights measured at creation.
 */
#include "CSettingDlg.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "platform/core/ProgramLog.h"
#include "CCfgObject.h"
#include "CPageSettingDlg.h"
#include "widgets/CPngButton.h"
#include "CScanSettingDlg.h"
#include "DestinationPageFactory.h"
#include "HandleStatusCode.h"
#include "PageControls.h"
#include "widgets/UiEnv.h"
#include "UserCfgFiles.h"
#include "WindowMessages.h"

namespace {

constexpr int kIconNumber = 192;
constexpr int kApplyId = 1003;
constexpr int kDefaultId = 1000;
constexpr int kTipChars = 79;
constexpr int kJobNameChars = 255;

// The job buttons' picture names, by button.
constexpr const char* kJobImages[4] = {"SCAN", "PDF", "EMAIL", "PRINT"};
// Index i belongs to button i + 1, here, in kJobImages and in m_btnJobs; each id becomes the
// button's object name.
constexpr int kJobButtonIds[4] = {1004, 1005, 1009, 1010};
// Scan-to items: caption slot and destination; the OCR destination is not offered.
struct ScanToItem {
  int slot;
  int destination;
};
// The combo's item data is the destination, which OnCbnSelchangeScanTo stores in m_nScanTo and
// SelectScanToItem looks up.
constexpr ScanToItem kScanToItems[] = {
    {24, kDestFolder}, {25, kDestEmail}, {26, kDestPrint}, {27, kDestPdf}, {29, kDestApplication}};

// Buttons are numbered 1 to 4; any other m_nButton means no button, and the saves, loads and title
// update then do nothing.
bool IsButton(int n) { return n >= 1 && n <= 4; }

void CopyToField(char16_t* field, const QString& text, int maxChars) {
  // field must have room for maxChars + 1 units: the text is cut to maxChars UTF-16 units and
  // ended with a zero.
  const QString cut = text.left(maxChars);
  std::copy(cut.utf16(), cut.utf16() + cut.size(), field);
  field[cut.size()] = u'\0';
}

}  // namespace

// Position p shows the page from (p - 1) steps down, so the last position must be one past the
// steps the hidden part takes, or the page's last pixels never come into view.
int ScrollRangeMax(int h) {
  const int hidden = h - CSettingDlg::kViewHeight;
  // For example, a page 100 pixels taller than the view with kScrollStep 40 gives 1 + ceil(100 /
  // 40) = 4 positions, and a page no taller than the view gives 0, which UpdateScrollRange treats
  // as no scrolling.
  return hidden > 0 ? 1 + (hidden + CSettingDlg::kScrollStep - 1) / CSettingDlg::kScrollStep : 0;
}

int ScrollTop(int pos, int h) {
  const int lowest = std::min(CSettingDlg::kViewHeight - h, 0);
  // Position 1 is the top, at offset 0, and each further position moves the page up by
  // kScrollStep. The result is clamped so the page's bottom never rises above the view's bottom:
  // in the example above, position 4 asks for -120 and gets -100.
  return std::clamp(-CSettingDlg::kScrollStep * (pos - 1), lowest, 0);
}

CSettingDlg::CSettingDlg(std::function<void()> showMainPanel)
    : QDialog(nullptr, Qt::Window), CMsgWindow(this), m_showMainPanel(std::move(showMainPanel)), m_record{} {
  setObjectName(QStringLiteral("191"));
  setWindowTitle(QStringLiteral("Dialog"));
  setWindowIcon(LoadProgramIcon(kIconNumber));
  setFixedSize(kWidth, kHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
  }
  CreateControls();
  PlaceControls();
  InitFonts();
  // This order is needed because CreatePages places the pages in m_wndView, which CreateControls
  // makes, and hands them m_record and m_bOCRMode by reference.
  CreatePages();
  // Until a page is shown, layout and scrolling act on the destination page.
  m_pScrollTarget = m_pDestinationDlg;
}

CSettingDlg::~CSettingDlg() = default;

void CSettingDlg::CreateControls() {
  m_stHeader = MakeLabel(this, 1001);
  m_stHeader->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette white = m_stHeader->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  m_stHeader->setPalette(white);
  for (int i = 0; i < 4; ++i) {
    m_btnJobs[i] = new CPngButton(this);
    m_btnJobs[i]->setObjectName(QString::number(kJobButtonIds[i]));
    m_btnJobs[i]->setFocusPolicy(Qt::NoFocus);
    SetJobImages(i + 1, false);
    m_btnJobs[i]->SetImageRect(22, 3, 34, 34);
    // The current button's visible page and job file are saved before SelectButton replaces the
    // record with the new button's file.
    connect(m_btnJobs[i], &QPushButton::clicked, this, [this, i] {
      ApplySetting();
      SelectButton(i + 1);
    });
  }
  m_frTop = MakeFrame(this, 1002);
  m_stScanTo = MakeLabel(this, 1011);
  m_cbScanTo = MakeList(this, 1006);
  m_stJobName = MakeLabel(this, 1007);
  m_stJobName->hide();
  m_edJobName = MakeEdit(this, 1019);
  // The job-name edit stays hidden but still carries the name: SelectButton fills it from the
  // record and SaveLastSetting copies it back.
  m_edJobName->hide();
  m_tabPages = new QTabBar(this);
  m_tabPages->setObjectName(QStringLiteral("1026"));
  m_tabPages->setExpanding(false);
  m_tabPages->setElideMode(Qt::ElideRight);
  m_wndView = new QWidget(this);
  m_wndView->setObjectName(QStringLiteral("1015"));
  m_sbView = new QScrollBar(Qt::Vertical, this);
  m_sbView->setObjectName(QStringLiteral("1030"));
  m_sbView->setSingleStep(1);
  m_sbView->setPageStep(kScrollStep);
  m_btnOk = MakeButton(this, IDOK);
  m_btnOk->setDefault(true);
  m_btnCancel = MakeButton(this, IDCANCEL);
  m_btnApply = MakeButton(this, kApplyId);
  m_btnApply->hide();
  m_btnDefault = MakeButton(this, kDefaultId);
  // These four buttons get their tooltips from eventFilter, which reads the watched object's name
  // as the control id.
  for (QPushButton* button : {m_btnOk, m_btnCancel, m_btnApply, m_btnDefault}) button->installEventFilter(this);
  auto* dropWheel = new WheelGuard(this);
  m_cbScanTo->installEventFilter(dropWheel);
  auto* scrollWheel = new WheelGuard(this, this);
  m_tabPages->installEventFilter(scrollWheel);
  m_sbView->installEventFilter(scrollWheel);

  // activated is sent only for a user's choice, so the setCurrentIndex calls in SelectScanToItem
  // and LoadUIText do not trigger it.
  connect(m_cbScanTo, &QComboBox::activated, this, [this] { OnCbnSelchangeScanTo(); });
  connect(m_tabPages, &QTabBar::currentChanged, this, [this](int tab) { OnTcnSelchangeTab(tab); });
  connect(m_sbView, &QScrollBar::valueChanged, this, [this](int pos) { ScrollPageTo(pos); });
  connect(m_btnOk, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
  connect(m_btnApply, &QPushButton::clicked, this, [this] { OnBnClickedApply(); });
  connect(m_btnDefault, &QPushButton::clicked, this, [this] { OnBnClickedDefault(); });
}

void CSettingDlg::PlaceControls() {
  m_stHeader->setGeometry(0, 15, kStripWidth, 41);
  // Each button takes a 41-pixel row, with button n at y = 41 * n.
  for (int i = 0; i < 4; ++i) m_btnJobs[i]->setGeometry(0, 41 * (i + 1), kStripWidth, 41);
  m_frTop->setGeometry(154, 10, 632, 78);
  m_stScanTo->setGeometry(170, 43, 180, 32);
  m_stScanTo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_cbScanTo->setGeometry(296, 39, 340, 32);
  m_cbScanTo->raise();
  const int r = kWidth;
  const int b = kHeight;
  m_btnOk->setGeometry(r - 132, b - 36, 120, 24);
  m_btnCancel->setGeometry(r - 262, b - 36, 120, 24);
  m_btnApply->setGeometry(r - 392, b - 36, 120, 24);
  m_btnDefault->setGeometry(154, b - 36, 120, 24);
  m_btnJobs[0]->SetBkColor(kButtonColour);
  for (CPngButton* button : m_btnJobs) {
    button->SetTextColor(0xFFFFFF);
    button->SetTextPos(74, CPngButton::kCentreVertically);
  }
}

void CSettingDlg::InitFonts() {
  QFont header = font();
  header.setPointSize(10);
  header.setBold(true);
  m_stHeader->setFont(header);
  QFont label = font();
  label.setPointSize(10);
  m_stScanTo->setFont(label);
  m_stJobName->setFont(label);
}

void CSettingDlg::CreatePages() {
  m_tabPages->setGeometry(154, 96, 632, 20);
  m_wndView->setGeometry(155, 117, 612, kViewHeight);
  m_sbView->setGeometry(766, 116, 19, 394);
  m_pScanSettingDlg = new CScanSettingDlg(m_record, m_bOCRMode, m_wndView);
  m_pDestinationDlg = CreateDestinationPage(*this, m_record, m_wndView);
  m_pPageSettingDlg = new CPageSettingDlg(m_record, m_wndView);
  m_nScanSettingHeight = m_pScanSettingDlg->height();
  m_nDestinationHeight = m_pDestinationDlg->height();
  m_nPageSettingHeight = m_pPageSettingDlg->height();
}

std::string CSettingDlg::JobFilePath(int nButton) const { return GetMyCfgFilePathByType(CFG_FILE_BUTTON, nButton); }

void CSettingDlg::SetJobImages(int n, bool bCurrent) {
  const QString base = SkinFolder() + QString::fromLatin1(kJobImages[n - 1]) + QStringLiteral("_34x34_");
  // A current button uses its Selected picture for both normal and hover, so it does not change
  // under the pointer; button 2 when current, for example, uses "PDF_34x34_Selected.png".
  const QString normal = base + (bCurrent ? QStringLiteral("Selected.png") : QStringLiteral("Normal.png"));
  const QString hover = base + (bCurrent ? QStringLiteral("Selected.png") : QStringLiteral("Hover.png"));
  m_btnJobs[n - 1]->SetImages(Handle(), n, normal, hover, hover);
}

void CSettingDlg::LoadUIText() {
  m_strTitle = UiText(20);
  SetElidedText(m_stHeader, UiText(21));
  for (int i = 0; i < 4; ++i) {
    m_btnJobs[i]->setText(UiText(7 + i));
    m_btnJobs[i]->setToolTip(QString());
  }
  SetElidedText(m_stJobName, UiText(22));
  // The label's place reaches under the list: its caption must end left of the list.
  const QString scanTo = UiText(23);
  // The caption is elided to end 4 pixels left of the list.
  const int room = m_cbScanTo->x() - m_stScanTo->x() - 4;
  m_stScanTo->setText(m_stScanTo->fontMetrics().elidedText(scanTo, Qt::ElideRight, room));
  // The tooltip shows the full caption only when it was cut.
  m_stScanTo->setToolTip(m_stScanTo->text() == scanTo ? QString() : scanTo);
  m_cbScanTo->clear();
  for (const ScanToItem& item : kScanToItems) m_cbScanTo->addItem(UiText(item.slot), item.destination);
  // With index -1 no item is chosen until SelectScanToItem picks one from the record.
  m_cbScanTo->setCurrentIndex(-1);
  // Signals are blocked so that removing and re-adding the tabs does not run OnTcnSelchangeTab and
  // show pages.
  const QSignalBlocker quiet(m_tabPages);
  while (m_tabPages->count() > 0) m_tabPages->removeTab(0);
  for (int i = 0; i < 3; ++i) m_tabPages->addTab(UiText(30 + i));
  m_btnDefault->setText(UiText(33));
  m_btnApply->setText(UiText(34));
  m_btnCancel->setText(UiText(35));
  m_btnOk->setText(UiText(36));
  for (QPushButton* button : {m_btnOk, m_btnCancel, m_btnApply, m_btnDefault}) {
    const QString text = button->text();
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideRight, button->width() - 8));
  }
}

void CSettingDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show, such as restoring a minimised window, keeps the current button and page;
  // only the program's own show reloads the texts and starts again at button 1.
  if (event->spontaneous()) return;
  LoadUIText();
  SelectButton(1);
}

// No page stays visible while the window is hidden, so the next show starts with none shown.
void CSettingDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (event->spontaneous()) return;
  for (CSettingPage* page :
       {static_cast<CSettingPage*>(m_pDestinationDlg), static_cast<CSettingPage*>(m_pScanSettingDlg),
        static_cast<CSettingPage*>(m_pPageSettingDlg)}) {
    page->hide();
  }
}

void CSettingDlg::HidePages() {
  m_pDestinationDlg->hide();
  m_pScanSettingDlg->hide();
  m_pPageSettingDlg->hide();
}

CSettingPage* CSettingDlg::VisiblePage() const {
  if (m_pDestinationDlg->isVisible()) return m_pDestinationDlg;
  if (m_pScanSettingDlg->isVisible()) return m_pScanSettingDlg;
  if (m_pPageSettingDlg->isVisible()) return m_pPageSettingDlg;
  return nullptr;
}

void CSettingDlg::SelectButton(int n) {
  m_nButton = n;
  HidePages();
  UpdateButtonState();
  ShowFirstPage();
  // This is set after ShowFirstPage, whose OnCbnSelchangeScanTo puts the list's caption in the
  // edit; the record's job name replaces it.
  m_edJobName->setText(QString::fromUtf16(m_record.szJobName));
}

void CSettingDlg::UpdateButtonState() {
  for (CPngButton* button : m_btnJobs) button->SetBkColor(kButtonColour);
  if (!IsButton(m_nButton)) return;
  for (int i = 1; i <= 4; ++i) SetJobImages(i, i == m_nButton);
  // Job files are indexed from 0, so button n reads file n - 1.
  LoadLastSetting(m_nButton - 1);
  m_btnJobs[m_nButton - 1]->SetBkColor(kCurrentColour);
}

void CSettingDlg::RedrawButtons() { UpdateButtonState(); }

bool CSettingDlg::LoadLastSetting(int nButton) {
  m_strSourcePath = JobFilePath(nButton);
  // m_strSourcePath already names the button's file even when this read fails; m_nReadSerial and
  // the list are then left as they were.
  if (CCfgObject::GetInstance()->ReadJobFile(m_strSourcePath, -1, &m_record) != 0) {
    LogLine(LOG_ERROR, "CSettingDlg::LoadLastSetting(%d),没有找到lastseting对应按钮值", nButton);
    return false;
  }
  // The serial as read is the baseline that WriteRecord compares against to tell a user's edit
  // from a job's advance.
  m_nReadSerial = m_record.nFileNameSN;
  SelectScanToItem();
  return true;
}

bool CSettingDlg::LoadDefLastSetting(int nButton) {
  const std::string path = GetMyCfgFilePathByType(CFG_FILE_DEF_BUTTON, nButton);
  if (CCfgObject::GetInstance()->ReadJobFile(path, -1, &m_record) != 0) {
    LogLine(LOG_ERROR, "CSettingDlg::LoadDefLastSetting(%d),没有找到lastseting对应按钮值", nButton);
    return false;
  }
  m_nReadSerial = m_record.nFileNameSN;
  // With the default file as the source, the next save copies from it into the button's file
  // instead of editing that file in place.
  m_strSourcePath = path;
  SelectScanToItem();
  return true;
}

bool CSettingDlg::SaveLastSetting(int nButton) {
  CopyToField(m_record.szJobName, m_edJobName->text(), kJobNameChars);
  const std::string path = JobFilePath(nButton);
  if (WriteRecord(path) != 0) {
    LogLine(LOG_ERROR, "CSettingDlg::SaveLastSetting(%d),没有找到lastseting对应按钮值", nButton);
    return false;
  }
  // After a write, the button's file is the source again and its serial is the new baseline, so
  // later saves edit in place.
  m_strSourcePath = path;
  m_nReadSerial = m_record.nFileNameSN;
  return true;
}

// A job of the button may have advanced its serial number since the record was read: the
// file's number stays unless the user set one here. After Default the default file's
// destinations are written as they stand.
int CSettingDlg::WriteRecord(const std::string& path) {
  CCfgObject* cfg = CCfgObject::GetInstance();
  if (m_strSourcePath != path) return cfg->WriteJobFile(m_strSourcePath, path, m_record);
  // For example, the record is read with serial 5 and a job moves the file to 7: if the user left
  // 5, the stored 7 is kept; if the user typed 10, 10 is written.
  const bool serialEdited = m_record.nFileNameSN != m_nReadSerial;
  return cfg->EditJobFile(path, m_record.m_nScanTo, true, [&](ButtonCfg& stored) {
    if (!serialEdited) m_record.nFileNameSN = stored.nFileNameSN;
    stored = m_record;
  });
}

void CSettingDlg::SelectScanToItem() {
  const int item = m_cbScanTo->findData(m_record.m_nScanTo);
  // A destination not in the list, such as kDestOcr or -1, selects the first item.
  m_cbScanTo->setCurrentIndex(item >= 0 ? item : 0);
}

void CSettingDlg::ShowFirstPage() {
  ShowPage(m_pDestinationDlg);
  LayoutPages();
  {
    const QSignalBlocker quiet(m_tabPages);
    // Signals are blocked so that moving to tab 0 does not run OnTcnSelchangeTab; the destination
    // page is already shown and laid out.
    m_tabPages->setCurrentIndex(0);
  }
  // The list's current item is applied to the record as if the user had picked it.
  OnCbnSelchangeScanTo();
  UpdateTitle();
}

void CSettingDlg::ShowPage(CSettingPage* page) {
  page->show();
  m_pScrollTarget = page;
}

void CSettingDlg::UpdateTitle() {
  // UiText(6 + n) is the same caption the button shows, which LoadUIText sets as 7 + i with i = n
  // - 1.
  if (IsButton(m_nButton)) setWindowTitle(QStringLiteral("%1(%2)").arg(m_strTitle, UiText(6 + m_nButton)));
}

void CSettingDlg::OnCbnSelchangeScanTo() {
  const int item = m_cbScanTo->currentIndex();
  // No current item gives -1, and the re-read below is then skipped.
  m_record.m_nScanTo = item >= 0 ? m_cbScanTo->itemData(item).toInt() : -1;
  CSettingPage* shown = VisiblePage();
  if (shown != nullptr) shown->hide();
  // The destination is taken from the file as last saved (or from the default file after
  // Default), never from a cache that a scan job may have filled with another button's file.
  if (m_record.m_nScanTo >= 0) CCfgObject::GetInstance()->ReadJobFile(m_strSourcePath, m_record.m_nScanTo, &m_record);
  m_nReadSerial = m_record.nFileNameSN;
  m_edJobName->setText(m_cbScanTo->currentText());
  if (shown != nullptr) shown->show();
  // The OCR flag is taken from the record just read.
  SetOCRMode(m_record.bOCRText != 0);
}

void CSettingDlg::SetOCRMode(bool bOCRMode) {
  if (bOCRMode == m_bOCRMode) return;
  m_bOCRMode = bOCRMode;
  // The scan page holds a reference to m_bOCRMode, so only its resolution list needs refilling; an
  // unchanged flag skips even that.
  m_pScanSettingDlg->FillResolutionList();
}

void CSettingDlg::OnTcnSelchangeTab(int tab) {
  // Tabs 0 to 2 are the destination, scan and page settings pages; any other index changes no page
  // but still lays them out.
  switch (tab) {
    case 0:
      ShowPage(m_pDestinationDlg);
      m_pScanSettingDlg->hide();
      m_pPageSettingDlg->hide();
      break;
    case 1:
      m_pDestinationDlg->hide();
      ShowPage(m_pScanSettingDlg);
      m_pPageSettingDlg->hide();
      break;
    case 2:
      m_pDestinationDlg->hide();
      m_pScanSettingDlg->hide();
      ShowPage(m_pPageSettingDlg);
      break;
    default: break;
  }
  // Changing tabs puts the scroll position back at the top of the page now shown.
  LayoutPages();
}

int CSettingDlg::MeasuredHeight(const CSettingPage* page) const {
  // The heights were measured once in CreatePages; a null or unknown page gets the destination
  // page's height.
  if (page == m_pScanSettingDlg) return m_nScanSettingHeight;
  if (page == m_pPageSettingDlg) return m_nPageSettingHeight;
  return m_nDestinationHeight;
}

void CSettingDlg::LayoutPages() {
  UpdateScrollRange();
  for (CSettingPage* page :
       {static_cast<CSettingPage*>(m_pDestinationDlg), static_cast<CSettingPage*>(m_pScanSettingDlg),
        static_cast<CSettingPage*>(m_pPageSettingDlg)}) {
    // Every page is placed at the top and made at least as tall as the view.
    page->setGeometry(0, 0, m_wndView->width(), std::max(MeasuredHeight(page), kViewHeight));
  }
  // This is the target's unscrolled place, which ScrollPageTo moves from.
  m_rcScrollTarget = m_pScrollTarget->geometry();
}

void CSettingDlg::UpdateScrollRange() {
  const int last = ScrollRangeMax(MeasuredHeight(m_pScrollTarget));
  // Signals are blocked so that resetting the value to 1 does not call ScrollPageTo; LayoutPages
  // has just put the pages at the top anyway.
  const QSignalBlocker quiet(m_sbView);
  if (last > 0) {
    m_sbView->setRange(1, last);
    m_sbView->setValue(1);
    m_sbView->setEnabled(true);
  } else {
    m_sbView->setRange(1, 1);
    m_sbView->setValue(1);
    m_sbView->setEnabled(false);
  }
}

void CSettingDlg::ScrollPageTo(int pos) {
  const int top = ScrollTop(pos, MeasuredHeight(m_pScrollTarget));
  const int bottom = m_rcScrollTarget.y() + m_rcScrollTarget.height();
  // The bottom edge is kept, so the height grows by the offset: a top of -120 makes the page 120
  // pixels taller than m_rcScrollTarget.
  m_pScrollTarget->setGeometry(m_rcScrollTarget.x(), top, m_rcScrollTarget.width(), bottom - top);
}

void CSettingDlg::OnMouseWheel(int delta) {
  if (!m_sbView->isEnabled()) return;
  const QSignalBlocker quiet(m_sbView);
  // One wheel notch of 120 moves up two positions (-120 / 50 = -2). setValue clamps the value to
  // the range, and because the signal is blocked, ScrollPageTo runs only once, here.
  m_sbView->setValue(m_sbView->value() + (-delta / 50));
  ScrollPageTo(m_sbView->value());
}

void CSettingDlg::wheelEvent(QWheelEvent* event) {
  OnMouseWheel(event->angleDelta().y());
  event->accept();
}

bool CSettingDlg::ApplySetting() {
  // Only the visible page saves into the record; the hidden pages are not asked.
  if (CSettingPage* shown = VisiblePage()) shown->SaveToRecord();
  if (IsButton(m_nButton)) SaveLastSetting(m_nButton - 1);
  return true;
}

void CSettingDlg::OnBnClickedOk() {
  ApplySetting();
  // This is checked after the save, so the settings are written even when the window stays open
  // for a missing OCR language.
  if (m_record.m_nScanTo == kDestOcr && m_record.szOCRLanguage[0] == u'\0') {
    HandleStatusCode(STATUS_NO_OCR_LANGUAGE);
    return;
  }
  hide();
  ShowMainPanel();
}

void CSettingDlg::OnBnClickedCancel() {
  // Cancel writes nothing; whatever job-button switches or Apply already saved stays in the files.
  hide();
  ShowMainPanel();
}

void CSettingDlg::reject() { OnBnClickedCancel(); }

void CSettingDlg::OnBnClickedApply() { ApplySetting(); }

void CSettingDlg::OnBnClickedDefault() {
  // The pages are hidden, and the default file becomes the source of m_record for the next save.
  HidePages();
  if (IsButton(m_nButton)) LoadDefLastSetting(m_nButton - 1);
}

void CSettingDlg::ShowMainPanel() {
  if (m_showMainPanel) m_showMainPanel();
}

void CSettingDlg::CloseSubDialogs() {
  m_pDestinationDlg->CloseSubDialogs();
  m_pScanSettingDlg->CloseSubDialogs();
  m_pPageSettingDlg->CloseSubDialogs();
}

LResult CSettingDlg::OnPngButtonNotify(WParam index, LParam notice) {
  const int n = static_cast<int>(index);
  // Any notice other than PNGBTN_LEAVE paints a non-current button in the hover colour; a leave
  // puts every non-current button back to the normal colour.
  if (notice != PNGBTN_LEAVE) {
    if (IsButton(n) && n != m_nButton) m_btnJobs[n - 1]->SetBkColor(kHoverColour);
    return 0;
  }
  for (int i = 1; i <= 4; ++i) {
    if (i != m_nButton) m_btnJobs[i - 1]->SetBkColor(kButtonColour);
  }
  return 0;
}

LResult CSettingDlg::OnMessage(unsigned msg, WParam wParam, LParam lParam) {
  if (msg == WM_UI_NOTIFY) return OnPngButtonNotify(wParam, lParam);
  return CMsgWindow::OnMessage(msg, wParam, lParam);
}

QString CSettingDlg::OnToolTipNotify(int controlId) const {
  // With tips switched off in the preferences, no control gets a tooltip.
  if (CCfgObject::GetInstance()->GetPreference().nShowTip == 0) return QString();
  int slot = 0;
  switch (controlId) {
    case IDOK: slot = 40; break;
    case IDCANCEL: slot = 39; break;
    case kDefaultId: slot = 37; break;
    case kApplyId: slot = 38; break;
    default: return QString();
  }
  return UiText(slot).left(kTipChars);
}

bool CSettingDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const QString tip = OnToolTipNotify(watched->objectName().toInt());
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, static_cast<QWidget*>(watched));
    }
    // The event is taken even when there is no tip, so any tooltip already shown is hidden and no
    // other handler shows one for these buttons.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CSettingDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  // The strip behind the header and job buttons is painted after the base paint, kStripWidth wide
  // and the window's full height.
  painter.fillRect(0, 0, kStripWidth, height(), ToQColor(kButtonColour));
}
