// The picker of the user's saved folders (SavePathList.xml) or saved applications
// (SaveAppList.xml). The list shows the fixed rows the destination page passes in (My
// Pictures and My Documents, or the application path) and then the saved entries; Add and
// Remove change only the rows, OK writes the saved rows to the list file and tells which row
// was selected, Cancel (also Escape, the close box and a device-removal WM_CLOSE) writes
// nothing.
//
// Every saved entry is listed, also one whose folder or program no longer exists (with a
// generic icon), so that OK never drops an entry the user did not remove. Folders are compared
// after making both absolute and canonical, letter case significant.
//
// Threads: UI thread only; run modally. WM_CLOSE may be posted from any thread.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "MsgWindow.h"

class QFileDialog;
class QGroupBox;
class QListWidget;
class QPushButton;

class CSelectXDlg : public QDialog, public CMsgWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 350;
  static constexpr int kHeight = 390;

  explicit CSelectXDlg(QWidget* parent = nullptr);

  // true: the saved folders; false (the default): the saved applications.
  void SetMode(bool bFolderMode);
  bool IsFolderMode() const { return m_bFolderMode; }
  // Fixed rows; an empty path gives no row.
  void SetFolderPaths(const QString& myDocuments, const QString& myPictures);
  void SetApplicationPath(const QString& application);
  // After OK the selected row (fixed rows counted), -1 when none was selected or after Cancel.
  int GetSelectedRow() const { return m_nSelectedRow; }
  // The text of that row, "" when there is none.
  QString GetSelectedRowText() const { return m_strSelectedRow; }
  int FixedRowCount() const { return m_nFixedRows; }

  void LayoutControls();
  void LoadList();
  void OnBnClickedAdd();
  void OnBnClickedRemove();
  void OnBnClickedOk();
  void OnBnClickedCancel();
  // The folder or program the user chose, "" when the dialog was cancelled. A folder ends with
  // "/"; a program is a regular executable file, given by its absolute path.
  QString BrowseForFolder();
  QString BrowseForApplication();

  QGroupBox* m_grpFrame;
  QListWidget* m_lstRows;
  QPushButton* m_btnAdd;
  QPushButton* m_btnRemove;
  QPushButton* m_btnOk;
  QPushButton* m_btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;
  LResult OnMessage(unsigned msg, WParam wParam, LParam lParam) override;

 private:
  void AddRow(const QString& path);
  bool IsListed(const QString& path) const;
  std::string ListFilePath() const;
  QString RunBrowser(QFileDialog& browser);

  bool m_bFolderMode = false;
  QString m_strMyDocuments;
  QString m_strMyPictures;
  QString m_strApplication;
  std::vector<std::u16string> m_vecEntries;
  int m_nFixedRows = 0;
  int m_nSelectedRow = -1;
  QString m_strSelectedRow;
  bool m_bClosing = false;
  QPointer<QFileDialog> m_pBrowser;
};
