// The background-colour dialog of the scan settings page: remove the background colour or
// smooth it, with the smoothing level kept (on a slider that is never shown). OK writes the
// three fields into the record; Cancel, Escape and a posted WM_CLOSE leave it untouched.
//
// Threads: UI thread only; other threads may only post WM_CLOSE to its handle.
#pragma once

#include <QDialog>

#include "ButtonCfg.h"
#include "MsgWindow.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

class CBackColSmtDlg : public QDialog, public CMsgWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 410;
  static constexpr int kHeight = 192;

  // record must outlive the dialog.
  explicit CBackColSmtDlg(ButtonCfg& record);

  void LoadUIText();
  void LayoutControls();
  void EnableLevel(bool bEnable);
  void LoadSetting();
  void OnBnClickedRemoveColor();
  void OnBnClickedSmoothing();
  void OnBnClickedOk();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ButtonCfg& m_cfg;
  QGroupBox* m_frBox;
  QRadioButton* m_rbRemove;
  QRadioButton* m_rbSmooth;
  QSlider* m_slLevel;
  QLabel* m_stLevels[3];
  QPushButton* m_btnOk;
  QPushButton* m_btnCancel;
};
