// The event panel: one skinned button per scanner button's job, the scanner-model choice, an
// exit and a settings button, labels, tooltips and the hover picture. It polls the scanner's
// buttons and hands every press, click and scanner request to the scan session, whose answer it
// carries out: a job's start (read from its button's file, asked about, handed to a worker),
// the continue question's answer, or a notice that the press was not taken.
//
// Threads: UI thread only. Other threads reach it by posting WM_SCAN_EVENT to its handle.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "MsgWindow.h"

class CPngButton;
class CSessionWatch;
class CShowPicDlg;
class QComboBox;
class QLabel;
class ScanSession;
struct JobSettings;
enum class SessionEvent;

// Timer 1 of the panel: the poll of the scanner's buttons.
inline constexpr unsigned IDT_BUTTON_POLL = 1;
inline constexpr unsigned kButtonPollMs = 1000;

class CZvScanDlg : public QDialog, public CMsgWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 461;
  static constexpr int kHeight = 167;

  // What the panel asks of its host window.
  struct HostCalls {
    std::function<void()> showSettings;
    std::function<void(const QString& text, const QString& title)> showBalloon;
  };

  // models: the scanner model folder names, in the combo's order.
  CZvScanDlg(QWidget* host, std::vector<std::u16string> models, ScanSession& session, HostCalls hostCalls);
  ~CZvScanDlg() override;

  void LoadUIText();
  void RefreshUIText();
  bool SelectLastModel();
  void SaveSelectedModel(const QString& model);
  void OnCbnSelchangeModel();
  void SelectModel(int index);

  void OnBnClickedCancel();
  void OnBnClickedSettings();
  void OnBnClickedExtra();
  void OnBnClickedButton(int nButton);
  LResult OnPngButtonNotify(WParam index, LParam notice);
  void ShowButtonHover(int nButton, CPngButton* button);
  void ShowHoverIcon(const QString& picture);

  // The big-image question of a batch of the job settings describe; true when it may scan.
  bool PromptBigImageMemory(const JobSettings& settings);
  void EnableButtons(bool bEnable);
  LResult OnScanEvent(WParam event, LParam value);
  void StopButtonPolling();
  void StartButtonPolling();
  // The desktop session became active (WTS_CONSOLE_CONNECT) or inactive (WTS_CONSOLE_DISCONNECT).
  LResult OnSessionChange(WParam code, LParam session);

  CPngButton* JobButton(int nButton) const;  // 1 to 4
  bool JobButtonsShown() const;
  QComboBox* ModelCombo() const { return m_cbModel; }
  CShowPicDlg* HoverPicture() const { return m_pShowPicDlg; }

 protected:
  LResult OnMessage(unsigned msg, WParam wParam, LParam lParam) override;
  void OnTimer(unsigned id) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void InitBackground();
  void SetRoundRegion(int cornerWidth, int cornerHeight);
  void ShowJobControls(bool bShow);
  void PollButtons();
  // A press of nButton (1 to 4; another value is none) or the scanner's request for it.
  void Press(int nButton, SessionEvent event);
  void StartJob(int nButton);
  void StartNextBatch();
  void HideHover();
  void SetButtonTip(QWidget* button, int slot);

  CPngButton* m_btnExit;
  CPngButton* m_btnJobs[4];
  CPngButton* m_btnExtra;
  CPngButton* m_btnSettings;
  QLabel* m_stIcon;
  QLabel* m_stTitle;
  QLabel* m_stModel;
  QComboBox* m_cbModel;
  QLabel* m_stJobLabels[4];
  QLabel* m_stNoScanner;
  CShowPicDlg* m_pShowPicDlg;
  CSessionWatch* m_pSessionWatch;
  ScanSession& m_session;
  std::vector<std::u16string> m_vecModels;
  HostCalls m_hostCalls;
  QPixmap m_background;
  bool m_bBackgroundPending = true;
};

// The index of the model chosen last in the panel's combo.
extern int g_nSelectedModel;
