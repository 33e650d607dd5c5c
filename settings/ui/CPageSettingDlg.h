// The page settings page of the settings window: rotation, mirror, two-side merge, invert,
// blank-page removal with its sensitivity and the stop after a multi-feed. The merge,
// blank-page and multi-feed rows exist only for a scanner whose type is not 0 (a failed type
// question counts as such a scanner).
//
// Threads: UI thread only.
#pragma once

#include "CSettingPage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSlider;
class WheelGuard;

class CPageSettingDlg : public CSettingPage {
  Q_OBJECT

 public:
  // The page's height as laid out: less than the view, so it never scrolls.
  static constexpr int kHeight = 387;

  CPageSettingDlg(ButtonCfg& record, QWidget* view);

  void LoadFromRecord() override;
  void SaveToRecord() override;

  void LayoutControls();
  void LoadUIText();
  void LoadLastSetting();
  void SaveLastSetting();
  void OnBnClickedBlankPage();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static int ScannerType();
  void ShowScannerRows(bool bShow);

  QGroupBox* m_frPage;
  QLabel* m_stRotation;
  QComboBox* m_cbRotation;
  QLabel* m_stMirror;
  QComboBox* m_cbMirror;
  QLabel* m_stTwoMerge;
  QComboBox* m_cbTwoMerge;
  QCheckBox* m_chkInvert;
  QCheckBox* m_chkBlankPage;
  QSlider* m_slBlankPage;
  QLabel* m_stLevels[3];
  QGroupBox* m_frDetection;
  QCheckBox* m_chkDetection;
  WheelGuard* m_pWheelGuard;
};
