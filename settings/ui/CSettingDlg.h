// The per-button settings window: a dark strip with the four job buttons, the Scan-to list,
// and the destination, scan settings and page settings pages in a scrolling view, with
// Default, Cancel and OK (and a hidden Apply).
//
// The window edits a job record of its own,
// and writes it only into the job file of the button it shows, so that a scan job started
// meanwhile runs on the job file as last saved and its end-of-job save leaves what the window
// shows alone.
//
// Threads: UI thread only. Another thread may post WM_CLOSE to the handles of the modal
// sub-dialogs, which is what CloseSubDialogs does.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "ButtonCfg.h"
#include "IOcrModeSwitch.h"
#include "MsgWindow.h"

class CPageSettingDlg;
class CPngButton;
class CScanSettingDlg;
class CSettingPage;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabBar;

// The scrolling of a page h pixels high in the view: the last scroll position (the first is 1),
// 0 when the page needs no scrolling; and the page's top offset at position pos.
int ScrollRangeMax(int h);
int ScrollTop(int pos, int h);

class CSettingDlg : public QDialog, public CMsgWindow, public IOcrModeSwitch {
  Q_OBJECT

 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr int kStripWidth = 146;
  // The height of the view the pages scroll in.
  static constexpr int kViewHeight = 392;
  static constexpr int kScrollStep = 10;
  static constexpr COLORREF kButtonColour = 0x333333;
  static constexpr COLORREF kHoverColour = 0x1C1C1C;
  static constexpr COLORREF kCurrentColour = 0xDB7800;

  // showMainPanel runs after OK and Cancel have hidden the window.
  explicit CSettingDlg(std::function<void()> showMainPanel = {});
  ~CSettingDlg() override;

  void SelectButton(int n);
  bool ApplySetting();
  // nButton 0-based; true on success.
  bool SaveLastSetting(int nButton);
  bool LoadLastSetting(int nButton);
  bool LoadDefLastSetting(int nButton);
  void SelectScanToItem();
  void UpdateButtonState();
  void ShowFirstPage();
  void LayoutPages();
  void UpdateScrollRange();
  void ScrollPageTo(int pos);
  void UpdateTitle();
  void LoadUIText();
  void RedrawButtons();
  void ShowMainPanel();

  void OnCbnSelchangeScanTo();
  void OnTcnSelchangeTab(int tab);
  void OnBnClickedOk();
  void OnBnClickedCancel();
  void OnBnClickedApply();
  void OnBnClickedDefault();
  void OnMouseWheel(int delta);
  LResult OnPngButtonNotify(WParam index, LParam notice);
  // The tooltip of a control by its id; empty while tooltips are off in the preferences.
  QString OnToolTipNotify(int controlId) const;
  // The scanner went away: asks every open modal sub-dialog to close (it stores nothing).
  void CloseSubDialogs();
  // The destination page's OCR check box: a change rebuilds the resolution list.
  void SetOCRMode(bool bOCRMode) override;
  bool OCRMode() const override { return m_bOCRMode; }

  const ButtonCfg& Record() const { return m_record; }
  int ShownButton() const { return m_nButton; }
  CSettingPage* DestinationPage() const { return m_pDestinationDlg; }
  CScanSettingDlg* ScanSettingPage() const { return m_pScanSettingDlg; }
  CPageSettingDlg* PageSettingPage() const { return m_pPageSettingDlg; }
  CSettingPage* ScrollTarget() const { return m_pScrollTarget; }
  QScrollBar* ScrollBar() const { return m_sbView; }
  CPngButton* JobButton(int n) const { return m_btnJobs[n - 1]; }  // 1 to 4

  bool m_bOCRMode = false;

 protected:
  LResult OnMessage(unsigned msg, WParam wParam, LParam lParam) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void CreateControls();
  void PlaceControls();
  void InitFonts();
  void CreatePages();
  void SetJobImages(int n, bool bCurrent);
  void HidePages();
  CSettingPage* VisiblePage() const;
  void ShowPage(CSettingPage* page);
  int MeasuredHeight(const CSettingPage* page) const;
  std::string JobFilePath(int nButton) const;
  int WriteRecord(const std::string& path);

  std::function<void()> m_showMainPanel;
  ButtonCfg m_record;
  // The file whose other destinations a save keeps: the shown button's job file, or its
  // default file after Default.
  std::string m_strSourcePath;
  // The serial number as the record was read: a save keeps the file's own (which a job may
  // have advanced meanwhile) unless the user changed it here.
  int m_nReadSerial = 0;
  int m_nButton = 1;
  QString m_strTitle;

  QLabel* m_stHeader;
  CPngButton* m_btnJobs[4];
  QGroupBox* m_frTop;
  QLabel* m_stScanTo;
  QComboBox* m_cbScanTo;
  QLabel* m_stJobName;
  QLineEdit* m_edJobName;
  QTabBar* m_tabPages;
  QWidget* m_wndView;
  QScrollBar* m_sbView;
  QPushButton* m_btnOk;
  QPushButton* m_btnCancel;
  QPushButton* m_btnApply;
  QPushButton* m_btnDefault;

  CScanSettingDlg* m_pScanSettingDlg = nullptr;
  CSettingPage* m_pDestinationDlg = nullptr;
  CPageSettingDlg* m_pPageSettingDlg = nullptr;
  int m_nScanSettingHeight = 0;
  int m_nDestinationHeight = 0;
  int m_nPageSettingHeight = 0;
  CSettingPage* m_pScrollTarget = nullptr;
  QRect m_rcScrollTarget;
};
