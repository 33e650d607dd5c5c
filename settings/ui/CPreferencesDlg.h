// The preferences dialog of the tray menu: the selected scanner, the program's version, and
// the program-wide preferences (on-screen language, direct scan with the button it starts,
// power saving, the big-image question). It reads the configuration object's preferences in
// memory and, on OK, stores only what changed: the preference file is written only then, and
// the texts are reloaded only when the language changed.
//
// Threads: UI thread only; run modally.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPreferencesDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 570;
  static constexpr int kHeight = 331;

  // refreshHost: the host's text refresh (tray tip, event panel), run after every OK.
  // exePath: the file whose version note is shown; the running program by default.
  explicit CPreferencesDlg(std::function<void()> refreshHost, QWidget* parent = nullptr, std::string exePath = {});

  // Controls -> preferences, storing only what differs; true when anything changed.
  bool SavePreferences(bool* pbLanguageChanged);
  // "major.minor.patch.build" of the program file; "" when it carries no version.
  QString GetFileVersionString() const;
  void LayoutControls();
  void LoadUIText();
  void LoadPreferences();
  void OnBnClickedDirectScan();
  void OnBnClickedOk();
  void OnBnClickedBrowse();
  // Enables the Apply With label and list together.
  void EnableApplyWith(bool bEnable);

  QLabel* m_lblProductName;
  QLabel* m_lblScannerName;
  QLabel* m_lblVersionCaption;
  QLabel* m_lblVersion;
  QLabel* m_lblLanguage;
  QComboBox* m_cmbLanguage;
  QCheckBox* m_chkDirectScan;
  QLabel* m_lblApplyWith;
  QComboBox* m_cmbApplyWith;
  QCheckBox* m_chkPowerSaving;
  QLabel* m_lblBigImage;
  QComboBox* m_cmbBigImage;
  QGroupBox* m_grpFrame;
  QLabel* m_lblTempFolder;
  QLineEdit* m_edtTempFolder;
  QPushButton* m_btnBrowse;
  QPushButton* m_btnOk;
  QPushButton* m_btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> m_refreshHost;
  std::string m_exePath;
};
