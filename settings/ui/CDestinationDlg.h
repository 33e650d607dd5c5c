// The destination page of the settings window: where a button's job puts its output (save
// folder, application, printer), how files are named (through the file-name template dialog),
// their format and compression, the OCR option and language, and the continuous-scan and
// open/delete options. Which rows and formats it offers follows the record's destination.
//
// The page edits the window's job record in place: it loads the record into its controls each
// time it is shown and writes them back each time it is hidden. The OCR check box and the BMP
// format write into the record at once (bOCRText, nScanResolution).
//
// Threads: UI thread only. CloseSubDialogs only posts, so the device-removal step may call it.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "CPrinterHelper.h"
#include "app/core/CCfgFormatCaptions.h"
#include "CSettingPage.h"
#include "PrinterOptionsDialog.h"

class CFileNameSetDlg;
class COcrLanguages;
class CSelectXDlg;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class ZvScan_HLDHelper;

// The file-format caption last chosen on the page; the file-name template dialog's example
// takes its extension from it. UI thread only.
extern std::u16string g_strCurFileFormat;

class CDestinationDlg : public CSettingPage {
  Q_OBJECT

 public:
  // Every argument outlives the page. The printers are those of the CUPS server that libcups
  // talks to on the UI thread.
  CDestinationDlg(ButtonCfg& record, ZvScan_HLDHelper& hld, COcrLanguages& ocr, QWidget* parent = nullptr);
  ~CDestinationDlg() override;

  void LoadFromRecord() override;
  void SaveToRecord() override;

  // The settings window's OCR mode: read by the OCR check box, and set by it when the box
  // changes (setting it also refills the scan page's resolution list).
  std::function<bool()> m_getOCRMode;
  std::function<void(bool)> m_setOCRMode;
  // The printer's options dialog: true with the options the user accepted.
  std::function<bool(QWidget* owner, const QString& printer, PrinterOptions& accepted)> m_runPrinterOptions;
  // A failed printer enumeration's message (by default a message box over the page).
  std::function<void(QWidget* owner, const QString& text, const QString& caption)> m_showPrinterError;
  // The BMP resolution notice.
  std::function<void(QWidget* owner, const QString& text, const QString& caption)> m_showNotice;

  void LoadUIText();
  void LoadLastSetting();
  void SaveLastSetting();
  void LoadSavePathList();
  void LoadAppList();
  void FillOCRLanguages();
  void LoadFileFormatList(bool bFromRecord);
  void LayoutControls();
  void UpdateFileNameExample();
  void UpdateOCRState();
  void OnBnClickedOCR();
  void OnCbnSelchangeCompression();
  void OnCbnSelchangeFileFormat();
  void OnCbnSelchangeSaveIn();
  void OnCbnSelchangeApplication();
  void OnBnClickedFileName();
  void OnBnClickedPrinterProperties();

  // Posts WM_CLOSE to the open template dialog or picker, which then end as Cancel.
  void CloseSubDialogs() override;
  // The same for every destination page (the host's device-removal step).
  static void CloseAllSubDialogs();

  QString m_strMyDocuments;
  QString m_strMyPictures;
  int m_nSeparatorY = 0;
  CFileNameSetDlg* m_pFileNameSetDlg = nullptr;
  CSelectXDlg* m_pSelectXDlg = nullptr;

  QGroupBox* m_grpSettings;
  QLabel* m_lblApplication;
  QComboBox* m_cmbApplication;
  QLabel* m_lblPrinter;
  QComboBox* m_cmbPrinter;
  QPushButton* m_btnPrinterProperties;
  QLabel* m_lblSaveIn;
  QComboBox* m_cmbSaveIn;
  QLabel* m_lblFileName;
  QLineEdit* m_edtFileName;
  QPushButton* m_btnFileName;
  QLabel* m_lblFormat;
  QComboBox* m_cmbFormat;
  QLabel* m_lblCompression;
  QComboBox* m_cmbCompression;
  QLabel* m_lblLevel;
  QSlider* m_sldLevel;
  QLabel* m_lblLow;
  QLabel* m_lblMedium;
  QLabel* m_lblHigh;
  QCheckBox* m_chkOCR;
  QLabel* m_lblLanguage;
  QComboBox* m_cmbLanguage;
  QCheckBox* m_chkContinuous;
  QCheckBox* m_chkOpenFile;
  QCheckBox* m_chkOpenFolder;
  QCheckBox* m_chkDeleteBackup;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A caption as the record held it when the page was shown, with the slot of the item chosen
  // for it (-1 when no item was).
  struct StoredCaption {
    QString text;
    int slot = -1;
  };
  static int FindCaption(const QComboBox& combo, const QString& caption, int slot, StoredCaption& stored);
  static QString StoredOrShown(const QComboBox& combo, const StoredCaption& stored);
  int Destination() const;
  void LayoutOptionBoxes(int nDestination, int y);
  void FillComboBoxEx(QComboBox& combo, const QStringList& rows, bool bFolders);
  void SelectRow(QComboBox& combo, const QString& text, const char* what);
  void SelectPrefix(QComboBox& combo, const QString& text, const char* what);
  void AfterPicker(QComboBox& combo, CSelectXDlg& picker, bool bAccepted, bool bFolders);
  QString SelectedRowText(const QComboBox& combo) const;
  void SetLanguageRowEnabled(bool bEnable);
  void SetLevelRowEnabled(bool bEnable);
  void SetCompressionRowEnabled(bool bEnable);
  void ApplyOcrOff();
  void ApplyOcrForced(bool bWithLanguageRow);
  void ApplyOcrOptional();

  ZvScan_HLDHelper& m_hld;
  COcrLanguages& m_ocr;
  CPrinterHelper m_printer;
  // The format and compression captions of every language, read once.
  CCfgFormatCaptions m_captions;
  StoredCaption m_storedFormat;
  StoredCaption m_storedCompression;
};
