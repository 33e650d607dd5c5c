/*
 * Runs the folder or application picker. Each show rebuilds the rows from the fixed paths and the
 * mode's list file. Add and Remove change only the rows, and OK turns the rows after the fixed
 * ones back into m_vecEntries and writes them. Paths are matched through ComparablePath, so a
 * folder with the trailing "/" that BrowseForFolder adds matches the same folder without it. While
 * a browser opened by Add runs, m_pBrowser holds it so that a WM_CLOSE_WINDOW can cancel it, and
 * m_bClosing then keeps Add from acting on its result.
 */
#include "CSelectXDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

#include "StatusReport.h"
#include "StringListFile.h"
#include "widgets/UiEnv.h"
#include "UserCfgFiles.h"
#include "WindowMessages.h"

namespace {

// A path in one form for comparing: absolute, canonical where it exists, without a trailing
// "/" (except the root).
QString ComparablePath(const QString& path) {
  // An empty path stays empty, and SamePath never counts it as a match.
  if (path.isEmpty()) return {};
  const QFileInfo info(path);
  // canonicalFilePath is empty for a path that does not exist; such a path is only cleaned, which
  // also drops a trailing "/", so "/data/scans/" and "/data/scans" compare equal.
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool SamePath(const QString& a, const QString& b) {
  return !a.isEmpty() && !b.isEmpty() && ComparablePath(a) == ComparablePath(b);
}

}  // namespace

CSelectXDlg::CSelectXDlg(QWidget* parent) : QDialog(parent), CMsgWindow(this) {
  setWindowTitle(QStringLiteral("Dialog"));
  m_grpFrame = new QGroupBox(this);
  m_lstRows = new QListWidget(this);
  m_lstRows->setSelectionMode(QAbstractItemView::SingleSelection);
  m_lstRows->setIconSize(QSize(16, 16));
  // Long paths are shortened in the middle (the tip shows them whole), not scrolled.
  m_lstRows->setTextElideMode(Qt::ElideMiddle);
  m_lstRows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_btnAdd = new QPushButton(QStringLiteral("Button1"), this);
  m_btnRemove = new QPushButton(QStringLiteral("Button2"), this);
  m_btnOk = new QPushButton(this);
  m_btnCancel = new QPushButton(this);
  m_btnOk->setDefault(true);
  connect(m_btnAdd, &QPushButton::clicked, this, &CSelectXDlg::OnBnClickedAdd);
  connect(m_btnRemove, &QPushButton::clicked, this, &CSelectXDlg::OnBnClickedRemove);
  connect(m_btnOk, &QPushButton::clicked, this, &CSelectXDlg::OnBnClickedOk);
  connect(m_btnCancel, &QPushButton::clicked, this, &CSelectXDlg::OnBnClickedCancel);
  setFixedSize(kWidth, kHeight);
}

void CSelectXDlg::SetMode(bool bFolderMode) { m_bFolderMode = bFolderMode; }

void CSelectXDlg::SetFolderPaths(const QString& myDocuments, const QString& myPictures) {
  m_strMyDocuments = myDocuments;
  m_strMyPictures = myPictures;
}

void CSelectXDlg::SetApplicationPath(const QString& application) { m_strApplication = application; }

void CSelectXDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Layout and rows are redone on every show, so a dialog shown again after SetMode or new fixed
  // paths picks them up and rereads the list file.
  LayoutControls();
  LoadList();
}

void CSelectXDlg::LayoutControls() {
  m_grpFrame->setGeometry(10, 5, kWidth - 22, kHeight - 72);
  m_lstRows->setGeometry(20, 20, 308, 278);
  m_btnAdd->setGeometry(20, 298, 100, 20);
  m_btnRemove->setGeometry(128, 298, 100, 20);
  m_btnOk->setGeometry(240, 331, 100, 20);
  m_btnCancel->setGeometry(132, 331, 100, 20);
}

std::string CSelectXDlg::ListFilePath() const {
  return GetMyCfgFilePathByType(m_bFolderMode ? CFG_FILE_PATH_LIST : CFG_FILE_APP_LIST, 0);
}

void CSelectXDlg::LoadList() {
  setWindowTitle(UiText(m_bFolderMode ? 78 : 79));
  m_lstRows->clear();
  m_vecEntries.clear();
  const std::string path = ListFilePath();
  LoadListFromXml(m_vecEntries, path.c_str());
  // Only fixed paths that are not empty become rows and are counted, so every row index below
  // m_nFixedRows is a fixed row; in folder mode Pictures comes before Documents.
  m_nFixedRows = 0;
  const QStringList fixed =
      m_bFolderMode ? QStringList{m_strMyPictures, m_strMyDocuments} : QStringList{m_strApplication};
  for (const QString& row : fixed) {
    if (row.isEmpty()) continue;
    AddRow(row);
    ++m_nFixedRows;
  }
  for (const std::u16string& entry : m_vecEntries) AddRow(QString::fromStdU16String(entry));
  m_btnAdd->setText(UiText(80));
  m_btnRemove->setText(UiText(81));
  m_btnOk->setText(UiText(36));
  m_btnCancel->setText(UiText(35));
}

// The desktop's icon for the path; a generic one where it has none (a folder or program that
// no longer exists), so the row is never left out.
void CSelectXDlg::AddRow(const QString& path) {
  QFileIconProvider provider;
  const QFileInfo info(path);
  QIcon icon = info.exists() ? provider.icon(info) : QIcon();
  if (icon.isNull()) icon = provider.icon(m_bFolderMode ? QFileIconProvider::Folder : QFileIconProvider::File);
  auto* item = new QListWidgetItem(icon, path, m_lstRows);
  item->setToolTip(path);
}

bool CSelectXDlg::IsListed(const QString& path) const {
  // Fixed rows are searched too, so a pick equal to a fixed path is refused as already listed.
  for (int row = 0; row < m_lstRows->count(); ++row) {
    if (SamePath(m_lstRows->item(row)->text(), path)) return true;
  }
  return false;
}

void CSelectXDlg::OnBnClickedAdd() {
  QString path;
  if (m_bFolderMode) {
    path = BrowseForFolder();
    // After a device-removal close the dialog is already cancelled, so nothing more is checked or
    // added.
    if (m_bClosing) return;
    if (SamePath(path, m_strMyDocuments) || SamePath(path, m_strMyPictures)) {
      ReportStatus(this, STATUS_FIXED_FOLDER);
      return;
    }
  } else {
    path = BrowseForApplication();
    if (m_bClosing) return;
    if (SamePath(path, m_strApplication)) {
      ReportStatus(this, STATUS_ENTRY_LISTED);
      return;
    }
  }
  if (IsListed(path)) {
    ReportStatus(this, STATUS_ENTRY_LISTED);
    return;
  }
  // A cancelled browser or a refused program gives "", which IsListed never matches, so only this
  // test keeps an empty row out.
  if (!path.isEmpty()) AddRow(path);
}

// The choice is what the dialog reports when the user accepts it.
QString CSelectXDlg::RunBrowser(QFileDialog& browser) {
  QString chosen;
  // fileSelected is sent when the user accepts, before exec returns, so chosen holds the pick by
  // the time it is read.
  connect(&browser, &QFileDialog::fileSelected, this, [&chosen](const QString& file) { chosen = file; });
  m_pBrowser = &browser;
  // A browser rejected by OnMessage does not return Accepted, and m_bClosing also drops a choice
  // accepted just before the close.
  const bool bChosen = browser.exec() == QDialog::Accepted && !m_bClosing;
  m_pBrowser = nullptr;
  return bChosen ? chosen : QString();
}

QString CSelectXDlg::BrowseForFolder() {
  QFileDialog browser(this);
  browser.setFileMode(QFileDialog::Directory);
  browser.setOption(QFileDialog::ShowDirsOnly);
  QString folder = RunBrowser(browser);
  if (folder.isEmpty()) return {};
  folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // For example, a pick of "/home/u/scans/./x" becomes "/home/u/scans/x/", and the root stays "/".
  if (folder != QStringLiteral("/")) folder += QLatin1Char('/');
  return folder;
}

QString CSelectXDlg::BrowseForApplication() {
  QFileDialog browser(this);
  browser.setFileMode(QFileDialog::ExistingFile);
  // Directories stay listed so the user can move through them; in ExistingFile mode only a file
  // can be returned.
  browser.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
  const QString chosen = RunBrowser(browser);
  if (chosen.isEmpty()) return {};
  // Only a program the user chose may be started by a job: a regular file that may be run.
  const QFileInfo info(chosen);
  if (!info.isFile() || !info.isExecutable()) {
    ReportStatus(this, STATUS_NOT_A_PROGRAM);
    return {};
  }
  return QDir::cleanPath(info.absoluteFilePath());
}

void CSelectXDlg::OnBnClickedRemove() {
  const QList<QListWidgetItem*> selected = m_lstRows->selectedItems();
  if (selected.isEmpty()) return;
  const int row = m_lstRows->row(selected.first());
  // Fixed rows cannot be removed, and with no selection nothing happens.
  if (row < m_nFixedRows) return;
  delete m_lstRows->takeItem(row);
}

void CSelectXDlg::OnBnClickedOk() {
  m_vecEntries.clear();
  // Only rows from m_nFixedRows on are saved, so the fixed paths never go into the list file.
  for (int row = m_nFixedRows; row < m_lstRows->count(); ++row) {
    m_vecEntries.push_back(m_lstRows->item(row)->text().toStdU16String());
  }
  const QList<QListWidgetItem*> selected = m_lstRows->selectedItems();
  // The index counts fixed rows: with two fixed rows, selecting the first saved entry gives 2.
  m_nSelectedRow = selected.isEmpty() ? -1 : m_lstRows->row(selected.first());
  m_strSelectedRow = selected.isEmpty() ? QString() : selected.first()->text();
  const std::string path = ListFilePath();
  SaveListToXml(m_vecEntries, path.c_str());
  accept();
}

void CSelectXDlg::OnBnClickedCancel() {
  m_nSelectedRow = -1;
  m_strSelectedRow.clear();
  // The base class's reject is called directly because this class's reject leads here, so calling
  // that one would recurse.
  QDialog::reject();
}

// Escape and the close box arrive here and so end like Cancel.
void CSelectXDlg::reject() { OnBnClickedCancel(); }

// A device-removal close is Cancel: an open browser is cancelled too, and what it chose is
// dropped.
LResult CSelectXDlg::OnMessage(unsigned msg, WParam wParam, LParam lParam) {
  if (msg == WM_CLOSE_WINDOW) {
    // This is set before the browser is rejected, so RunBrowser and OnBnClickedAdd see the close
    // when exec returns and add nothing.
    m_bClosing = true;
    if (m_pBrowser != nullptr) m_pBrowser->reject();
    OnBnClickedCancel();
    return 0;
  }
  return CMsgWindow::OnMessage(msg, wParam, lParam);
}
