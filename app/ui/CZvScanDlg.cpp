/*
 * The event panel: four job buttons with captions, settings, exit, a hidden extra button and the
 * scanner model combo. On each show it reloads its texts, selects the stored model and connects
 * the scanner, then shows either the job controls or the no-scanner label. Mouse clicks, a timer
 * that polls the scanner's own buttons, and scanner requests posted as scan events all go through
 * Press. Press lets ScanSession decide whether to start a job, confirm a continue or refuse.
 * StartJob may ask the big-image question, hands the job to the session and starts its scan
 * thread; later scan events start the next batch or re-enable the buttons.
 */
#include "CZvScanDlg.h"

#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <vector>

#include "platform/core/ProgramLog.h"
#include "BigImageQuestion.h"
#include "CCfgObject.h"
#include "CHLDObject.h"
#include "widgets/CPngButton.h"
#include "widgets/CPrompt2Dlg.h"
#include "CScanJob.h"
#include "CScanThreads.h"
#include "CSessionWatch.h"
#include "HandleStatusCode.h"
#include "widgets/CShowPicDlg.h"
#include "COCRObject.h"
#include "OCREngineStartup.h"
#include "app/core/ScanJobCallbacks.h"
#include "ScanRequestRules.h"
#include "ScanSessionFlags.h"
#include "app/core/ScanSession.h"
#include "ScanUiPort.h"
#include "ScanWorker.h"
#include "widgets/CaptionFit.h"
#include "widgets/UiEnv.h"
#include "WindowMessages.h"
#include "WindowShape.h"

// Index of the combo's current model, as set by the last selection change; -1 until then.
int g_nSelectedModel = -1;

namespace {

// Each button's index goes to CPngButton::SetImages and comes back in its WM_UI_NOTIFY. The job
// buttons take 1 to 4, between exit and the extra button.
enum PanelIndex { kIndexExit = 0, kIndexExtra = 5, kIndexSettings = 6 };

// A hover picture file name in the skin folder, and the UI text slot of the tooltip.
struct HoverLook {
  const char* picture;
  int tipSlot;
};

// The hover picture and tooltip of a job's destination; null picture for an application.
bool HoverLookOf(int nScanTo, HoverLook* look) {
  // An unknown destination returns false, so ShowButtonHover shows nothing for it.
  switch (nScanTo) {
    case kDestFolder: *look = {"Scan completed_48x48.png", 12}; return true;
    case kDestEmail: *look = {"Scan to Email_48x48.png", 14}; return true;
    case kDestPrint: *look = {"Scan to Print_48x48.png", 15}; return true;
    case kDestPdf: *look = {"Scan to PDF_48x48.png", 13}; return true;
    case kDestOcr: *look = {"Scan to OCR_48x48.png", 19}; return true;
    case kDestApplication: *look = {nullptr, 18}; return true;
    default: return false;
  }
}

// Replaces the first %d, %d and %s of a caption in order; the caption is never used as a
// printf format, whatever the language file holds.
QString FillBigImageText(QString text, int width, int height, const QString& size) {
  // Tokens are taken in order, each search starting after the last value put in. For "%d x %d
  // (%s)" with 2480, 3508 and "33 MB", the result is "2480 x 3508 (33 MB)". A missing token is
  // skipped, and a "%s" placed before the "%d"s stays as it is.
  const QString values[] = {QString::number(width), QString::number(height), size};
  const char* tokens[] = {"%d", "%d", "%s"};
  int from = 0;
  for (int i = 0; i < 3; ++i) {
    const int at = text.indexOf(QLatin1String(tokens[i]), from);
    if (at < 0) continue;
    text.replace(at, 2, values[i]);
    from = at + static_cast<int>(values[i].size());
  }
  return text;
}

// A job button's caption sits under it; a long one may take the gaps to the buttons beside it
// and the rest of the panel's height, and starts below the button's picture.
QRect JobLabelPlace(int index) { return QRect(38 + 110 * index, 136, 58, 16); }
// The room reaches 25 pixels past each side of the place. For index 1 the place spans x 148 to 206
// and the room spans x 123 to 231.
QRect JobLabelRoom(int index) { return QRect(13 + 110 * index, 136, 108, CZvScanDlg::kHeight - 136); }

// The background is translucent, so the painted skin shows through the label.
QLabel* MakeLabel(QWidget* parent, const char* id, const QRect& place, Qt::Alignment align) {
  auto* label = new QLabel(parent);
  label->setObjectName(id);
  label->setGeometry(place);
  label->setAlignment(align);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

}  // namespace

// The hover window has no parent and is deleted in the destructor. The session watcher is a child
// of the panel, and its code reaches OnSessionChange with session 0.
CZvScanDlg::CZvScanDlg(QWidget* host, std::vector<std::u16string> models, ScanSession& session, HostCalls hostCalls)
    : QDialog(host, Qt::Dialog | Qt::FramelessWindowHint),
      CMsgWindow(this),
      m_pShowPicDlg(new CShowPicDlg(nullptr)),
      m_pSessionWatch(CSessionWatch::Create([this](int code) { OnSessionChange(code, 0); }, this)),
      m_session(session),
      m_vecModels(std::move(models)),
      m_hostCalls(std::move(hostCalls)) {
  setWindowTitle(QStringLiteral("ViRivi112311r2"));
  setFixedSize(kWidth, kHeight);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  CreateControls();
  SetRoundRegion(25, 25);
  // Polling starts with the panel itself, not on show; OnTimer still skips it while a scan runs.
  StartButtonPolling();
  LogLine(LOG_DEBUG, "WTSRegisterSessionNotification result=%d", m_pSessionWatch->Register() ? 1 : 0);
}

CZvScanDlg::~CZvScanDlg() {
  // Logs 0 when the watcher never registered.
  LogLine(LOG_DEBUG, "WTSUnRegisterSessionNotification result=%d", m_pSessionWatch->Unregister() ? 1 : 0);
  delete m_pShowPicDlg;
}

void CZvScanDlg::CreateControls() {
  const QString skin = SkinFolder();
  // Each button's images are its name with _Normal, _Hover and _Pressed before the suffix.
  auto makeButton = [&](const char* id, int index, const QString& image, const QString& suffix, const QRect& place) {
    auto* button = new CPngButton(this);
    button->setObjectName(id);
    button->move(place.topLeft());
    button->SetImages(Handle(), index, skin + image + "_Normal" + suffix, skin + image + "_Hover" + suffix,
                      skin + image + "_Pressed" + suffix);
    button->resize(place.size());
    button->installEventFilter(this);
    return button;
  };
  m_btnExit = makeButton("IDCANCEL", kIndexExit, "Exit", "_15x15.png", QRect(kWidth - 31, 5, 15, 15));
  const char* jobIds[4] = {"1000", "1003", "1004", "1005"};
  const char* labelIds[4] = {"1013", "1014", "1015", "1016"};
  const char* jobImages[4] = {"SCAN", "PDF", "EMAIL", "PRINT"};
  for (int i = 0; i < 4; ++i) {
    // Buttons stand 110 pixels apart from x 38; button i has index i+1, so the fourth sits at x
    // 368 with index 4.
    m_btnJobs[i] = makeButton(jobIds[i], i + 1, jobImages[i], ".png", QRect(38 + 110 * i, 77, 59, 59));
    m_stJobLabels[i] = MakeLabel(this, labelIds[i], JobLabelPlace(i), Qt::AlignCenter);
    connect(m_btnJobs[i], &QPushButton::clicked, this, [this, i] { OnBnClickedButton(i + 1); });
  }
  m_btnExtra = makeButton("1009", kIndexExtra, "Button", "_130x20.png", QRect(15, kHeight - 29, 130, 20));
  m_btnExtra->hide();
  m_btnSettings = makeButton("1010", kIndexSettings, "Settings", "_15x15.png", QRect(kWidth - 51, 5, 15, 15));
  m_stIcon = MakeLabel(this, "1001", QRect(15, 4, 18, 18), Qt::AlignLeft);
  m_stIcon->setPixmap(QPixmap(skin + QStringLiteral("Event icon_18x18.png")));
  m_stTitle = MakeLabel(this, "1002", QRect(43, 5, 150, 16), Qt::AlignLeft | Qt::AlignVCenter);
  QPalette titleColours = m_stTitle->palette();
  titleColours.setColor(QPalette::WindowText, Qt::white);
  m_stTitle->setPalette(titleColours);
  m_stModel = MakeLabel(this, "1007", QRect(15, 37, 140, 16), Qt::AlignLeft | Qt::AlignVCenter);
  m_cbModel = new QComboBox(this);
  m_cbModel->setObjectName("1006");
  // Right-aligned: 290 pixels wide, ending 16 pixels from the panel's right edge.
  m_cbModel->setGeometry(kWidth - 306, 34, 290, 20);
  m_cbModel->installEventFilter(this);
  m_stNoScanner = MakeLabel(this, "1047", QRect(38, 97, 388, 16), Qt::AlignCenter);
  connect(m_btnExit, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
  connect(m_btnSettings, &QPushButton::clicked, this, [this] { OnBnClickedSettings(); });
  connect(m_btnExtra, &QPushButton::clicked, this, [this] { OnBnClickedExtra(); });
  connect(m_cbModel, &QComboBox::activated, this, [this](int) { OnCbnSelchangeModel(); });
}

// The skin is cut once into the panel's own picture; later paints only copy it.
void CZvScanDlg::InitBackground() {
  m_background = CutSkin(QStringLiteral("Event Panel_474x200.png"), size(), Qt::white, QPoint(7, 25));
  m_bBackgroundPending = false;
}

void CZvScanDlg::SetRoundRegion(int cornerWidth, int cornerHeight) {
  ::SetRoundRegion(this, cornerWidth, cornerHeight);
}

void CZvScanDlg::paintEvent(QPaintEvent*) {
  // The background is cut on the first paint while it is pending, not at construction.
  if (m_bBackgroundPending) InitBackground();
  QPainter painter(this);
  painter.drawPixmap(0, 0, m_background);
}

void CZvScanDlg::LoadUIText() {
  m_stTitle->setText(UiText(4));
  m_stModel->setText(UiText(5));
  // Job captions use UI text slots 7 to 10, one per button.
  for (int i = 0; i < 4; ++i) FitCentredCaption(m_stJobLabels[i], UiText(7 + i), JobLabelPlace(i), JobLabelRoom(i));
  m_stNoScanner->setText(UiText(11));
  m_btnExtra->setText(UiText(6));
  // The combo is rebuilt from the model list on every load, so showing again adds no duplicates.
  // It also clears the current selection, which showEvent restores afterwards.
  m_cbModel->clear();
  for (const std::u16string& model : m_vecModels) m_cbModel->addItem(QString::fromStdU16String(model));
  int ignored = -1;
  g_pHLDObject->GetScanSourceCount(&ignored);
  g_pHLDObject->GetPaperSizeCount(&ignored);
  g_pHLDObject->GetResolutionCount(&ignored);
}

void CZvScanDlg::RefreshUIText() {
  LoadUIText();
  update();
}

// Returns false only when the preference cannot load, and then leaves the combo's selection alone.
// If no item starts with the stored name (case-insensitive), or no name is stored, item 0 is
// taken. With three items the order tried is 1, 2, 0.
bool CZvScanDlg::SelectLastModel() {
  CCfgObject* cfg = CCfgObject::GetInstance();
  if (cfg->LoadPreference() != 0) {
    LogLine(LOG_ERROR, "没有找到Preference-lastSeting值");
    return false;
  }
  const QString stored = QString::fromStdU16String(cfg->GetSelectedScannerName());
  const int count = m_cbModel->count();
  for (int step = 1; step <= count && !stored.isEmpty(); ++step) {
    const int index = step % count;  // after item 0, wrapping round to it last
    if (m_cbModel->itemText(index).startsWith(stored, Qt::CaseInsensitive)) {
      SelectModel(index);
      return true;
    }
  }
  LogLine(LOG_INFO, "CZvScanDlg: SaveIn 没有找到Preference-lastSeting对应值");
  SelectModel(0);
  return true;
}

// Writes the name and saves the preference on every selection change.
void CZvScanDlg::SaveSelectedModel(const QString& model) {
  CCfgObject* cfg = CCfgObject::GetInstance();
  cfg->SetSelectedScannerName(model.toStdU16String());
  cfg->SavePreference();
}

// setCurrentIndex does not emit activated, so a selection made in code is neither saved nor
// connected until OnCbnSelchangeModel is called.
void CZvScanDlg::SelectModel(int index) { m_cbModel->setCurrentIndex(index); }

void CZvScanDlg::OnCbnSelchangeModel() {
  g_nSelectedModel = m_cbModel->currentIndex();
  // An empty combo gives -1 and leaves the controls as they were.
  if (g_nSelectedModel < 0) return;
  const QString model = m_cbModel->itemText(g_nSelectedModel);
  SaveSelectedModel(model);
  int result = 0;
  // With one model and a live connection the scanner is not opened again, so showing the panel
  // again keeps that connection. Any nonzero result hides the job controls.
  if (!g_pHLDObject->m_bConnected || m_vecModels.size() != 1) {
    result = g_pHLDObject->InitScanner(model.toStdU16String());
  }
  ShowJobControls(result == 0);
}

// The exit button is left enabled, so the panel can always be closed.
void CZvScanDlg::ShowJobControls(bool bShow) {
  for (int i = 0; i < 4; ++i) {
    m_btnJobs[i]->setVisible(bShow);
    m_stJobLabels[i]->setVisible(bShow);
  }
  m_btnExtra->setEnabled(bShow);
  m_btnSettings->setEnabled(bShow);
  m_stNoScanner->setVisible(!bShow);
}

// isHidden reflects setVisible even while the panel itself is hidden, where isVisible would be
// false.
bool CZvScanDlg::JobButtonsShown() const { return !m_btnJobs[0]->isHidden(); }

// nButton must be 1 to 4; nothing checks it.
CPngButton* CZvScanDlg::JobButton(int nButton) const { return m_btnJobs[nButton - 1]; }

void CZvScanDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The order matters: texts fill the combo, then the stored model is selected, then it is saved
  // and connected.
  LoadUIText();
  SelectLastModel();
  OnCbnSelchangeModel();
}

void CZvScanDlg::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // The host window follows the panel: 6 pixels left of it, 25 above it, 474 by 226.
  if (QWidget* host = parentWidget()) host->setGeometry(x() - 6, y() - 25, 474, 226);
}

void CZvScanDlg::mousePressEvent(QMouseEvent* event) {
  if (!DragByCaption(this, event, kSkinCaptionHeight)) QDialog::mousePressEvent(event);
}

void CZvScanDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // Escape closes through the exit path rather than the dialog's reject, and Return or Enter is
    // dropped so no default button fires.
    case Qt::Key_Escape: OnBnClickedCancel(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: return;
    default: QDialog::keyPressEvent(event);
  }
}

// Tooltips follow the preference at once; the model combo never scrolls by the wheel; Enter
// never reaches a focused button, which would start its job.
bool CZvScanDlg::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the tooltip when nShowTip is 0; any other value lets it through.
  if (event->type() == QEvent::ToolTip) return CCfgObject::GetInstance()->GetPreference().nShowTip == 0;
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  if (event->type() == QEvent::Wheel && watched == m_cbModel) return true;
  return QDialog::eventFilter(watched, event);
}

void CZvScanDlg::HideHover() { m_pShowPicDlg->hide(); }

void CZvScanDlg::OnBnClickedCancel() {
  // The host's close call is used when given; otherwise host and panel are only hidden.
  if (m_hostCalls.closePanel) {
    m_hostCalls.closePanel();
    return;
  }
  if (QWidget* host = parentWidget()) host->hide();
  hide();
}

void CZvScanDlg::OnBnClickedSettings() {
  HideHover();
  // The OCR engine is started on demand before settings open, and the panel closes once the
  // settings call returns.
  if (!COCRObject::GetInstance()->m_bInitOK) InitOCREngine();
  if (m_hostCalls.showSettings) m_hostCalls.showSettings();
  OnBnClickedCancel();
}

void CZvScanDlg::OnBnClickedExtra() {
  HideHover();
  if (m_hostCalls.showBalloon) {
    m_hostCalls.showBalloon(QStringLiteral("程序猿正在加油赶制此功能中..."), QStringLiteral("错误"));
  }
}

LResult CZvScanDlg::OnPngButtonNotify(WParam index, LParam notice) {
  // Any notice but hover hides the hover picture. Hovering over the exit button (index 0) shows
  // nothing.
  if (notice != PNGBTN_HOVER) {
    HideHover();
    return 0;
  }
  if (index >= 1 && index <= 4) {
    // Index 2 becomes ShowButtonHover(1, m_btnJobs[1]), which reads the settings of button 2.
    ShowButtonHover(static_cast<int>(index) - 1, m_btnJobs[index - 1]);
  } else if (index == kIndexExtra) {
    SetButtonTip(m_btnExtra, 17);
  } else if (index == kIndexSettings) {
    ShowHoverIcon(QStringLiteral("Event Settings_48x48.png"));
    SetButtonTip(m_btnSettings, 16);
  }
  return 0;
}

void CZvScanDlg::SetButtonTip(QWidget* button, int slot) { button->setToolTip(UiText(slot)); }

void CZvScanDlg::ShowButtonHover(int nButton, CPngButton* button) {
  const std::optional<JobSettings> settings = ReadJobSettings(nButton + 1);
  if (!settings) return;
  const ButtonCfg& job = settings->record;
  HoverLook look;
  if (!HoverLookOf(job.m_nScanTo, &look)) return;
  if (look.picture != nullptr) {
    ShowHoverIcon(QString::fromLatin1(look.picture));
    SetButtonTip(button, look.tipSlot);
    return;
  }
  // An application destination shows that file's system icon. If the file is missing, no hover and
  // no tooltip appear.
  const QFileInfo application(QString::fromStdU16String(job.szApplication));
  if (!application.exists()) return;
  m_pShowPicDlg->SetPicIcon(QFileIconProvider().icon(application));
  // The empty picture keeps the icon that SetPicIcon just set.
  ShowHoverIcon(QString());
  SetButtonTip(button, look.tipSlot);
}

void CZvScanDlg::ShowHoverIcon(const QString& picture) {
  if (!picture.isEmpty()) m_pShowPicDlg->SetPicture(picture);
  const QRect panel = frameGeometry();
  // The hover window sits at half the panel's width minus 24, and 24 above its top; for a panel at
  // x 100 that is 460 wide, x is 306.
  m_pShowPicDlg->move(panel.left() + panel.width() / 2 - 24, panel.top() - 24);
  m_pShowPicDlg->show();
}

// The combo and the extra button are not touched. The buttons stay off from the start of a job
// until SCAN_EVENT_DONE.
void CZvScanDlg::EnableButtons(bool bEnable) {
  for (CPngButton* button : m_btnJobs) button->setEnabled(bEnable);
  m_btnSettings->setEnabled(bEnable);
  m_btnExit->setEnabled(bEnable);
}

void CZvScanDlg::StopButtonPolling() { KillTimer(IDT_BUTTON_POLL); }

void CZvScanDlg::StartButtonPolling() { SetTimer(IDT_BUTTON_POLL, kButtonPollMs); }

// Other codes are ignored. Polling pauses while this session is not the active one and resumes
// when it is.
LResult CZvScanDlg::OnSessionChange(WParam code, LParam session) {
  LogLine(LOG_TRACE, "CZvScanDlg::OnSessionChange(%d, %d)", static_cast<int>(code), static_cast<int>(session));
  if (code == WTS_CONSOLE_CONNECT) StartButtonPolling();
  if (code == WTS_CONSOLE_DISCONNECT) StopButtonPolling();
  return 0;
}

void CZvScanDlg::OnBnClickedButton(int nButton) {
  HideHover();
  Press(nButton, SessionEvent::kPress);
}

// Returns true to go on, and false to stop the scan. It stops only when the paper size cannot be
// read or the answer is Cancel; with the prompt off, no question needed, or any other answer, the
// scan goes on.
bool CZvScanDlg::PromptBigImageMemory(const JobSettings& settings) {
  CCfgObject* cfg = CCfgObject::GetInstance();
  PreferenceCfg preference = cfg->GetPreference();
  if (preference.nPromptBigImageMemory == 0) return true;
  PaperRect paper;
  const int result =
      g_pHLDObject->GetPaperSize(settings.record.nScanSize, &paper.x1, &paper.y1, &paper.x2, &paper.y2);
  if (result != 0) {
    LogLine(LOG_ERROR, "PromptBigImageMemory GetPaperSize fail, ret=%d", result);
    return false;
  }
  const BigImageQuestion question = ComputeBigImageQuestion(
      paper, settings.options.resolution, g_pHLDObject->GetImageParamCfgValue("nBigImageMinPixels"),
      g_pHLDObject->GetImageParamCfgValue("nBigImageMemoryPercent"));
  if (!question.bAsk) return true;
  std::vector<std::u16string> labels;
  // The prompt's button and checkbox labels come from UI text slot 221, split at semicolons.
  SplitString(UiText(221).toStdU16String(), u';', labels);
  const QString text =
      FillBigImageText(UiText(220), question.nWidth, question.nHeight, QString::fromStdString(question.strSize));
  int check = 0;
  const int answer = ShowPrompt2(text.toStdU16String(), UiText(219).toStdU16String(), UiText(4).toStdU16String(),
                                 (SkinFolder() + QStringLiteral("LampQuestion_48x48.png")).toStdU16String(),
                                 PROMPT_BTN_OK | PROMPT_BTN_CANCEL | PROMPT_CHECKBOX, &labels, &check);
  if (answer == IDCANCEL) {
    LogLine(LOG_ERROR, "CHLDObject::Scan BigImagePrompt cancel scan");
    return false;
  }
  if (answer == IDOK) {
    // A value of 1 turns the prompt off after one OK, for this run only unless the box is checked.
    // A checked box turns it off and saves that. Other values keep asking.
    if (preference.nPromptBigImageMemory == 1 || check != 0) preference.nPromptBigImageMemory = 0;
    cfg->SetPreference(preference);
    if (check != 0) cfg->SavePreference();
  }
  return true;
}

// The session is asking before this press's scan: whatever comes meanwhile, the job is the one
// read here, and no other press reaches it.
void CZvScanDlg::StartJob(int nButton) {
  const std::optional<JobSettings> settings = ReadJobSettings(nButton);
  // Every path tells the session about this batch, with a null job when nothing starts, so the
  // session does not wait on the press.
  if (!settings) {
    m_session.BatchStarting(nullptr);
    if (ScanUiPort* ui = GetScanUiPort()) ui->ShowScanFailed();
    return;
  }
  if (!PromptBigImageMemory(*settings)) {
    m_session.BatchStarting(nullptr);
    return;
  }
  const std::shared_ptr<CScanJob> job = MakeScanJob(*settings);
  // Buttons are disabled and the status shown before the session gets the job and the thread
  // starts.
  EnableButtons(false);
  g_pHLDObject->ShowScanStatus();
  m_session.BatchStarting(job);
  StartScanThread(job);
}

void CZvScanDlg::StartNextBatch() {
  const std::shared_ptr<CScanJob> job = m_session.Job();
  if (job == nullptr) return;
  // The next batch reuses the job's button, record and options, so the big-image question is asked
  // again per batch.
  if (PromptBigImageMemory({job->Button(), job->Record(), job->Options()})) {
    m_session.BatchStarting(job);
    g_pHLDObject->ShowScanStatus();
    StartScanThread(job);
  } else {
    // The job ends with the pages of its earlier batches; off the UI thread, as any output.
    GetScanThreads().Start([job] { FinishScanJob(job, false); });
  }
}

void CZvScanDlg::Press(int nButton, SessionEvent event) {
  // A button outside 1 to 4, from polling or a request, is dropped before the session sees it.
  if (nButton < 1 || nButton > 4) return;
  switch (m_session.Handle(event)) {
    case SessionAction::kStartJob:
      LogLine(LOG_TRACE, "OnBnClickedButton%d", nButton);
      StartJob(nButton);
      break;
    case SessionAction::kConfirmContinue:
      if (ScanUiPort* ui = GetScanUiPort()) ui->ConfirmContinue();
      break;
    case SessionAction::kRefuse:
      HandleStatusCode(STATUS_PRESS_REFUSED);
      break;
    default: break;
  }
}

void CZvScanDlg::PollButtons() {
  // Stays -1 if the layer writes no status.
  int status = -1;
  g_pHLDObject->GetButtonStatus(&status);
  Press(ButtonOfStatus(status), SessionEvent::kPress);
}

void CZvScanDlg::OnTimer(unsigned id) {
  // No polling while a scan runs, so the scanner is not asked for its buttons mid-scan.
  if (id == IDT_BUTTON_POLL && !g_bScanRunning) PollButtons();
}

LResult CZvScanDlg::OnScanEvent(WParam event, LParam) {
  switch (event) {
    case SCAN_EVENT_CONTINUE:
      if (m_session.Handle(SessionEvent::kContinue) == SessionAction::kStartNextBatch) StartNextBatch();
      break;
    case SCAN_EVENT_DONE: EnableButtons(true); break;
    // GetApplyWith counts from 0, so adding 1 gives the job button that the scanner's request
    // presses.
    case SCAN_EVENT_DEVICE: Press(GetApplyWith() + 1, SessionEvent::kScannerRequest); break;
    default: break;
  }
  return 0;
}

// Button notices and scan events posted to this window's handle are routed here; anything else
// goes to CMsgWindow.
LResult CZvScanDlg::OnMessage(unsigned msg, WParam wParam, LParam lParam) {
  if (msg == WM_UI_NOTIFY) return OnPngButtonNotify(wParam, lParam);
  if (msg == WM_SCAN_EVENT) return OnScanEvent(wParam, lParam);
  return CMsgWindow::OnMessage(msg, wParam, lParam);
}
