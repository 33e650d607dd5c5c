// The scan settings page of the settings window: source, media, colour mode, paper size,
// resolution, the data-size estimate, brightness, contrast and threshold, the image-processing
// switches with their levels, and the entries to the background-colour and edge dialogs. The
// source and paper lists and the highest resolution come from the hardware layer.
//
// Each resolution item carries the dpi it shows, which is what a save stores. The three edits
// are checked as they change and when they lose focus; a rejected value brings back the last
// accepted one and reports status code 226 (the threshold's range check silently).
//
// Threads: UI thread only. The modal dialogs are only ever asked to close from elsewhere
// through CloseSubDialogs, which posts.
#pragma once

#include <QString>
#include <functional>

#include "CSettingPage.h"

class CBackColSmtDlg;
class CEdgeCrt;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class WheelGuard;

class CScanSettingDlg : public CSettingPage {
  Q_OBJECT

 public:
  static constexpr int kWidth = 612;
  static constexpr int kHeight = 642;

  // bOCRMode: the window's flag that the shown destination makes text-searchable output; it
  // must outlive the page.
  CScanSettingDlg(ButtonCfg& record, const bool& bOCRMode, QWidget* view);

  void LoadFromRecord() override;
  void SaveToRecord() override;
  void CloseSubDialogs() override;

  int LayoutControls();
  void LoadUIText();
  int RoomRightOf(const QWidget* box) const;
  void FillScanSourceList();
  void FillScanSizeList();
  void FillResolutionList();
  void InitSliders();
  void LoadLastSetting();
  void SaveLastSetting();
  void UpdateImageProcessingState();
  void UpdateDataSize();
  float GetDataSize();

  void OnCbnSelchangeScanMode();
  void OnCbnSelchangeScanSize();
  void OnBnClickedAuto();
  void OnBnClickedBackgroundSettings();
  void OnBnClickedEdgeSettings();
  void OnHScroll(QSlider* slider);

  // The edits' checks (kill focus when bKillFocus, else change).
  enum Adjustment { kBrightness = 0, kContrast = 1, kThreshold = 2 };
  void ValidateEdit(Adjustment edit, bool bKillFocus);

  int m_nBrightness = 0;
  int m_nContrast = 0;
  int m_nThreshold = 0;
  CBackColSmtDlg* m_pBackColSmtDlg = nullptr;
  CEdgeCrt* m_pEdgeCrt = nullptr;
  // Tells the user that an edit's text was not accepted (status code 226, with `edit` the
  // control concerned): by default the status reaction and the message as a tooltip at the edit.
  std::function<void(int code, QWidget* edit)> m_reportStatus;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  void RewriteEdits();
  int& Member(Adjustment edit);
  void PlaceSlider(Adjustment edit);
  void EnableRow(Adjustment edit, bool bEnable);
  void LevelCheck(QCheckBox* box, QWidget* level);
  static void ClearAndDisable(QCheckBox* box);
  bool RestoreUncutResolution();

  const bool& m_bOCRMode;
  // The stored resolution that showing the page in OCR mode lowered to 600 dpi, until the
  // user picks one or the page is left; 0 when none was lowered.
  int m_nUncutResolution = 0;
  QGroupBox* m_frScan;
  QLabel* m_stSource;
  QComboBox* m_cbSource;
  QLabel* m_stMedia;
  QComboBox* m_cbMedia;
  QLabel* m_stMode;
  QComboBox* m_cbMode;
  QLabel* m_stSize;
  QComboBox* m_cbSize;
  QLabel* m_stResolution;
  QComboBox* m_cbResolution;
  QLabel* m_stDataSize;
  QLineEdit* m_edDataSize;
  QGroupBox* m_frAdjust;
  QLabel* m_stAdjust[3];
  QSlider* m_slAdjust[3];
  QLineEdit* m_edAdjust[3];
  QCheckBox* m_chkAuto;
  QLabel* m_stProcessing;
  QCheckBox* m_chkDeskew;
  QCheckBox* m_chkColorMatch;
  QCheckBox* m_chkAutoLevel;
  QCheckBox* m_chkColorRestoration;
  QCheckBox* m_chkDescreen;
  QComboBox* m_cbDescreen;
  QCheckBox* m_chkUnsharp;
  QComboBox* m_cbUnsharp;
  QCheckBox* m_chkDust;
  QComboBox* m_cbDust;
  QCheckBox* m_chkDenoise;
  QComboBox* m_cbDenoise;
  QCheckBox* m_chkTextEnhancement;
  QCheckBox* m_chkBackground;
  QPushButton* m_btnBackground;
  QCheckBox* m_chkPunchHoles;
  QLabel* m_stHoles;
  QComboBox* m_cbHoles;
  QCheckBox* m_chkEdge;
  QPushButton* m_btnEdge;
  WheelGuard* m_pWheelGuard;
};

// The caption of paper entry `index`: entry 0, and an entry whose size the hardware layer
// could not give (sizeResult not 0), show the name alone; the others "name (W x Hmm)".
QString PaperItemText(int index, const QString& name, int sizeResult, double left, double top, double right,
                      double bottom);
// The estimate in MB of a page of width x height inches at dpi with bytesPerPixel.
float EstimateDataSize(int dpi, double width, double height, int bytesPerPixel);
