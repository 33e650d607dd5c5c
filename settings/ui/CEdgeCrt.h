// The edge-correction dialog of the scan settings page: how the corrected edge is filled
// (automatic, black or white), the unit and the four margins (0 to 20), with a lock that ties
// the margins to the upper one and a preview of the fill. OK writes the fields into the record
// only when all four margins hold whole numbers; otherwise it asks for an integer, keeps the
// dialog open and writes nothing. Cancel, Escape and a posted WM_CLOSE leave the record as it was.
//
// Threads: UI thread only; other threads may only post WM_CLOSE to its handle.
#pragma once

#include <QDialog>

#include "ButtonCfg.h"
#include "MsgWindow.h"

class CPngButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CEdgeCrt : public QDialog, public CMsgWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 460;
  static constexpr int kHeight = 230;
  static constexpr int kMaxMargin = 20;

  // record must outlive the dialog.
  explicit CEdgeCrt(ButtonCfg& record);

  void LayoutControls();
  void LoadUIText();
  void LoadSetting();
  void UpdateLockState();
  void EnableMarginControls(bool bEnable);
  void OnBnClickedAuto();
  void OnBnClickedBlack();
  void OnBnClickedWhite();
  void OnBnClickedLock();
  void OnEnChangeMargin(int nMargin);  // 0 up, 1 down, 2 left, 3 right
  void OnBnClickedOk();

  int m_nUp = 0;
  int m_nDown = 0;
  int m_nLeft = 0;
  int m_nRight = 0;
  bool m_bLock = false;
  bool m_bFillBlack = false;
  bool m_bFillWhite = false;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int& Margin(int nMargin);
  void RewriteEdits();
  int UpperEditValue() const;
  void SetLockImages(const QString& normal, const QString& pressed);
  void UpdatePreview();

  ButtonCfg& m_cfg;
  QGroupBox* m_frOuter;
  QGroupBox* m_frFill;
  QLabel* m_stPreview;
  QRadioButton* m_rbAuto;
  QRadioButton* m_rbBlack;
  QRadioButton* m_rbWhite;
  QGroupBox* m_frMargins;
  QLabel* m_stUnit;
  QComboBox* m_cbUnit;
  QLabel* m_stMargins[4];
  QLineEdit* m_edMargins[4];
  CPngButton* m_btnLock;
  QPushButton* m_btnOk;
  QPushButton* m_btnCancel;
};
