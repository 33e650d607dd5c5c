// Pictures of every shared window in English and Chinese, written into the build tree
// (screenshots/<language>/) for a person to look at. Texts and skin come from the installed
// program folder (the configuration object's UI text table, HKUIImg) when it has them, else
// from tables and pictures made here.
#include "widgets/CPngButton.h"
#include "widgets/CPrompt.h"
#include "widgets/CPrompt2Dlg.h"
#include "widgets/CShowPicDlg.h"
#include "widgets/CTextProgressCtrl.h"
#include "CZvScanTDlg.h"
#include "AppFolders.h"
#include "CCfgObject.h"
#include "widgets/UiEnv.h"
#include "UiTestSupport.h"
#include "WindowMessages.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <map>
#include <memory>

namespace {

using Texts = std::map<int, QString>;

// Renders the shared windows with English and with Chinese texts and saves a PNG of each into a
// folder per language. initTestCase sets the program folder, keeps the configuration object only
// if its library exists and loads, and picks a skin folder, drawing its own pictures into scratch
// space when the install has none. For each language row, windows installs a global text lookup —
// the object's table if it loads, else kEnglish or kChinese — then ShootPrompts saves and
// dismisses each modal prompt from a polling timer, and ShootControls saves the non-modal
// controls. The text lookup and the skin lookup are process-wide hooks, so both must be set before
// any window is shot. Each table maps text slot numbers to texts; slot 221 holds three button
// labels separated by ';'.
const Texts kEnglish = {
    {4, "Quillon Button Manager"},
    {35, "Cancel"},
    {36, "OK"},
    {75, "Yes"},
    {76, "No"},
    {81, "OK"},
    {173, "Scanner status"},
    {178, "Cancel scanning"},
    {179, "Keep the pages scanned so far & save them?"},
    {188, "Continue scanning?"},
    {189,
     "Load the next pages into the feeder and press Continue. Press Finish to save the pages "
     "scanned so far, or Cancel to discard them."},
    {192, "Finish"},
    {193, "Continue"},
    {219, "Large image"},
    {220, "A page at 1200 dpi needs about 1,200 MB of memory. Scan it anyway?"},
    {221, "Scan;Do not scan;Do not ask again"},
};

const Texts kChinese = {
    {4, "Quillon 按键管理器"},
    {35, "取消"},
    {36, "确定"},
    {75, "是"},
    {76, "否"},
    {81, "确定"},
    {173, "扫描仪状态"},
    {178, "取消扫描"},
    {179, "是否保留并保存已扫描的页面？"},
    {188, "继续扫描？"},
    {189, "请将下一批纸张放入进纸器并按“继续”。按“完成”保存已扫描的页面，按“取消”放弃这些页面。"},
    {192, "完成"},
    {193, "继续"},
    {219, "大图像"},
    {220, "以 1200 dpi 扫描一页大约需要 1,200 MB 内存。仍要扫描吗？"},
    {221, "扫描;不扫描;不再询问"},
};

// Windows language ids for English (US) and Chinese (PRC), passed to LoadUITextTable.
constexpr int kEnglishId = 1033;
constexpr int kChineseId = 2052;

// The lookup keeps a reference to the table, so the table must outlive every later lookup, as the
// file-level ones do; a slot that is not in the table yields an empty string.
void UseTexts(const Texts& texts) {
  SetUiTextLookup([&texts](int slot) {
    auto it = texts.find(slot);
    return it != texts.end() ? it->second.toStdU16String() : std::u16string();
  });
}

// Draws a circle inset by 1 px with a bold white glyph whose pixel size is 60% of the height, for
// example 48 * 6 / 10 = 28 px for a 48 px symbol.
void DrawSymbol(const QString& path, QSize size, QColor colour, const QString& glyph) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colour);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(1, 1, size.width() - 2, size.height() - 2));
  painter.setPen(Qt::white);
  QFont font;
  font.setBold(true);
  font.setPixelSize(size.height() * 6 / 10);
  painter.setFont(font);
  painter.drawText(image.rect(), Qt::AlignCenter, glyph);
  image.save(path);
}

// The stops at 0.25 and 0.26 make a hard edge: a blue band over the top quarter and a light body
// below, filled inside a rounded frame inset by 3 px.
void DrawPanelSkin(const QString& path, QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, 0, size.height());
  gradient.setColorAt(0, QColor(40, 90, 160));
  gradient.setColorAt(0.25, QColor(70, 130, 200));
  gradient.setColorAt(0.26, QColor(245, 247, 250));
  gradient.setColorAt(1, QColor(225, 230, 238));
  QPainterPath frame;
  frame.addRoundedRect(QRectF(3, 3, size.width() - 6, size.height() - 6), 14, 14);
  painter.fillPath(frame, gradient);
  image.save(path);
}

// Skin pictures for the windows shot here, drawn when the program folder has none.
QString SkinFolderFor(const QTemporaryDir& scratch) {
  // An install that has the warning icon is taken to have the whole skin. Otherwise, every file
  // the shots use is drawn into the scratch folder; the trailing '/' matters because Skin
  // concatenates names directly.
  const QString shipped = QStringLiteral(QUILLON_DIST_DIR "/HKUIImg/");
  if (QFile::exists(shipped + "warning icon_48x48.png")) return shipped;
  const QString folder = scratch.path() + "/";
  DrawSymbol(folder + "warning icon_48x48.png", {48, 48}, QColor(230, 160, 0), "!");
  DrawSymbol(folder + "LampQuestion_48x48.png", {48, 48}, QColor(60, 140, 220), "?");
  DrawSymbol(folder + "Scan to PDF_48x48.png", {48, 48}, QColor(200, 40, 40), "P");
  DrawSymbol(folder + "SCAN_Normal.png", {59, 59}, QColor(70, 130, 200), "S");
  DrawSymbol(folder + "SCAN_Hover.png", {59, 59}, QColor(90, 160, 230), "S");
  DrawSymbol(folder + "PDF_Normal.png", {59, 59}, QColor(200, 40, 40), "P");
  DrawSymbol(folder + "PDF_Hover.png", {59, 59}, QColor(230, 70, 70), "P");
  DrawSymbol(folder + "Exit_Normal_15x15.png", {15, 15}, QColor(120, 120, 120), "x");
  QImage wide(130, 20, QImage::Format_ARGB32);
  wide.fill(QColor(70, 130, 200));
  wide.save(folder + "Button_Normal_130x20.png");
  DrawPanelSkin(folder + "Event Panel_774x226.png", {774, 226});
  return folder;
}

}  // namespace

class TestScreenshots : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void windows_data();
  void windows();

 private:
  void Save(QWidget* window, const QString& name);
  void ShootPrompts();
  void ShootControls();
  QString Skin(const QString& name) const { return m_skin + name; }

  bool UseShippedTexts(int languageId);

  // Lives as long as the test object, so a drawn skin serves both language rows.
  QTemporaryDir m_scratch;
  // Null when the library is missing or fails to load; UseShippedTexts then reports failure and
  // the built-in tables are used.
  std::unique_ptr<CCfgObject> m_cfg;
  QString m_skin;
  QString m_outFolder;
};

void TestScreenshots::initTestCase() {
  // Set before CCfgObject is built and before the library path is looked up.
  SetAppFolder(QStringLiteral(QUILLON_DIST_DIR "/").toStdU16String());
  m_cfg = std::make_unique<CCfgObject>();
  if (!QFile::exists(QString::fromStdString(GetBrastelLibraryPathA())) ||
      !m_cfg->GetDllLoader().LoadOnce(GetBrastelLibraryPathA())) {
    m_cfg.reset();
  }
  m_skin = SkinFolderFor(m_scratch);
  // The lookup reads m_skin through this pointer each time it is called, so it follows the
  // member's current value.
  SetSkinFolderLookup([this] { return m_skin.toStdU16String(); });
}

void TestScreenshots::windows_data() {
  QTest::addColumn<QString>("language");
  QTest::newRow("en-us") << "en-us";
  QTest::newRow("zh-cn") << "zh-cn";
}

void TestScreenshots::Save(QWidget* window, const QString& name) {
  const QString path = m_outFolder + "/" + name + ".png";
  QVERIFY(window->grab().save(path));
}

void TestScreenshots::ShootPrompts() {
  // Works like WhenShown in the prompt tests, but saves the window and ends it with
  // done(IDCANCEL); typeTag is a null pointer that only carries the window type.
  auto shootWhenShown = [this](const QString& name, auto* typeTag) {
    using T = std::remove_pointer_t<decltype(typeTag)>;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, name] {
      T* prompt = VisibleTopLevel<T>();
      if (prompt == nullptr) return;
      poll->deleteLater();
      Save(prompt, name);
      prompt->done(IDCANCEL);
    });
    poll->start(2);
  };
  shootWhenShown("CPrompt", static_cast<CPrompt*>(nullptr));
  ShowPrompt(UiText(179).toStdU16String(), UiText(173).toStdU16String(),
             Skin("LampQuestion_48x48.png").toStdU16String(), 1);

  shootWhenShown("CPrompt2Dlg-continue", static_cast<CPrompt2Dlg*>(nullptr));
  // Slots 190 and 191 are missing from both built-in tables, so with those tables this text is
  // slot 189 followed by blank lines.
  const QString continueText = UiText(189) + "\r\n" + UiText(190) + "\r\n\r\n" + UiText(191);
  ShowPrompt2(continueText.toStdU16String(), UiText(188).toStdU16String(), UiText(4).toStdU16String(),
              Skin("LampQuestion_48x48.png").toStdU16String(), 39, nullptr, nullptr);

  const QStringList parts = UiText(221).split(';');
  PromptLabels labels;
  for (const QString& part : parts) labels.push_back(part.toStdU16String());
  // Starting at 1 makes the check box appear ticked in the picture.
  int check = 1;
  shootWhenShown("CPrompt2Dlg-question", static_cast<CPrompt2Dlg*>(nullptr));
  // The question's text is a format, filled in as its caller does.
  QString bigImageText = UiText(220);
  // Replaces the first two "%d" in order and then every "%s". The built-in slot 220 texts contain
  // neither, so with those tables they pass through unchanged.
  for (const char* value : {"14040", "19840"}) {
    if (const qsizetype at = bigImageText.indexOf("%d"); at >= 0) bigImageText.replace(at, 2, value);
  }
  bigImageText.replace("%s", "835 MB");
  ShowPrompt2(bigImageText.toStdU16String(), UiText(219).toStdU16String(), UiText(4).toStdU16String(),
              Skin("LampQuestion_48x48.png").toStdU16String(), 11, &labels, &check);

  shootWhenShown("CPrompt2Dlg-keep", static_cast<CPrompt2Dlg*>(nullptr));
  ShowPrompt2(UiText(179).toStdU16String(), UiText(178).toStdU16String(), UiText(173).toStdU16String(),
              Skin("warning icon_48x48.png").toStdU16String(), 19, nullptr, nullptr);
  // Drops the shared prompt so the next language row starts without remembered texts or picture.
  CPrompt2Dlg::DeleteInstance();
}

void TestScreenshots::ShootControls() {
  QWidget panel;
  panel.setFixedSize(300, 110);
  panel.setStyleSheet("background: white");
  CPngButton scan(&panel), pdf(&panel), exitButton(&panel), extra(&panel);
  scan.move(20, 20);
  pdf.move(100, 20);
  exitButton.move(270, 8);
  extra.move(160, 80);
  scan.SetImages({}, 1, Skin("SCAN_Normal.png"), Skin("SCAN_Hover.png"));
  pdf.SetImages({}, 2, Skin("PDF_Normal.png"), Skin("PDF_Hover.png"));
  // setDown and m_bHover force the pressed and hover looks without any mouse input.
  pdf.setDown(true);
  exitButton.SetImages({}, 0, Skin("Exit_Normal_15x15.png"), Skin("Exit_Normal_15x15.png"));
  extra.SetImages({}, 5, Skin("Button_Normal_130x20.png"), Skin("Button_Normal_130x20.png"));
  extra.setText(UiText(193));
  extra.SetTextColor(RGB(30, 30, 30));
  scan.m_bHover = 1;
  panel.show();
  Save(&panel, "CPngButton");

  CTextProgressCtrl bar;
  bar.resize(338, 20);
  bar.SetPos(50);
  bar.show();
  Save(&bar, "CTextProgressCtrl-50");
  bar.SetPos(73);
  Save(&bar, "CTextProgressCtrl-73");

  CShowPicDlg picture;
  picture.SetPicture("Scan to PDF_48x48.png");
  picture.show();
  Save(&picture, "CShowPicDlg-png");
  QPixmap icon(16, 16);
  icon.fill(Qt::transparent);
  QPainter(&icon).fillRect(3, 3, 10, 10, QColor(40, 160, 80));
  picture.SetPicIcon(QIcon(icon));
  Save(&picture, "CShowPicDlg-icon");

  CZvScanTDlg wide;
  wide.show();
  Save(&wide, "CZvScanTDlg");
}

bool TestScreenshots::UseShippedTexts(int languageId) {
  // A nonzero return from LoadUITextTable counts as failure. The lookup holds the raw pointer,
  // which stays valid while m_cfg lives for the whole test object.
  if (!m_cfg || m_cfg->LoadUITextTable(languageId) != 0) return false;
  CCfgObject* cfg = m_cfg.get();
  SetUiTextLookup([cfg](int slot) { return std::u16string(cfg->GetUIText(slot)); });
  return true;
}

void TestScreenshots::windows() {
  QFETCH(QString, language);
  const bool english = language == "en-us";
  if (!UseShippedTexts(english ? kEnglishId : kChineseId)) UseTexts(english ? kEnglish : kChinese);
  m_outFolder = QStringLiteral(QUILLON_BUILD_DIR "/screenshots/") + language;
  QVERIFY(QDir().mkpath(m_outFolder));
  ShootPrompts();
  ShootControls();
  // Four prompt shots plus six control shots give 10 files.
  QCOMPARE(QDir(m_outFolder).entryList({"*.png"}).size(), 10);
}

QUILLON_UI_TEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
