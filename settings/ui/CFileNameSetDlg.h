// The file-name template dialog of the destination page: the template (from the hardware
// layer's list, or typed), the next serial number and the overwrite option of a job, with an
// example of the next file name (or of the next two when the template counts) that follows
// the user's edits on timer 1056. Only OK writes into the job record; Cancel, Escape, the close
// box and a device-removal WM_CLOSE leave it as it was.
//
// Threads: UI thread only; run modally. WM_CLOSE may be posted from any thread.
#pragma once

#include <QDialog>
#include <string>

#include "ButtonCfg.h"
#include "MsgWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ZvScan_HLDHelper;

inline constexpr unsigned IDT_FILENAME_EXAMPLE = 1056;

class CFileNameSetDlg : public QDialog, public CMsgWindow {
  Q_OBJECT

 public:
  static constexpr int kSerialLimit = 999999;

  // record and hld outlive the dialog.
  CFileNameSetDlg(ButtonCfg& record, ZvScan_HLDHelper& hld, QWidget* parent = nullptr);

  void LoadUIText();
  void LoadSetting();
  void UpdateExample();
  void OnBnClickedOk();
  void OnCbnEditchangeTemplate();
  void OnCbnSelchangeTemplate();
  int Sequence() const { return m_nSequence; }

  QLabel* m_lblTemplate;
  QComboBox* m_cmbTemplate;
  QLabel* m_lblExampleCaption;
  QLabel* m_lblExample;
  QLabel* m_lblTagHelp;
  QLabel* m_lblTagsLeft;
  QLabel* m_lblTagsRight;
  QLabel* m_lblSequence;
  QLineEdit* m_edtSequence;
  QCheckBox* m_chkOverwrite;
  QPushButton* m_btnOk;
  QPushButton* m_btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void OnTimer(unsigned id) override;

 private:
  void FillTemplateList();
  void LayoutControls();
  // A new one-shot refresh of the example after `milliseconds`.
  void RestartExampleTimer(unsigned milliseconds);
  QString ExampleExtension() const;
  // The hardware layer's name for the template; false when it made none.
  bool BuildName(const std::u16string& templ, int* serial, QString& name);

  ButtonCfg& m_cfg;
  ZvScan_HLDHelper& m_hld;
  int m_nSequence = 0;
  // Whether the template shown is a list item the user picked (typing makes it a new text).
  bool m_bListItemChosen = false;
};
