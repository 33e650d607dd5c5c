// The picture window (a PNG in its own size, an icon stretched to 48 x 48, no taskbar entry)
// and the wide panel (created hidden, its size, its skin, moving its host).
#include "widgets/CShowPicDlg.h"
#include "CZvScanTDlg.h"
#include "widgets/UiEnv.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QPainter>

// Each test gets a fresh temporary folder as the skin folder, from init until cleanup.
class TestPictureWindows : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void pngIsDrawnInItsOwnSize();
  void smallIconIsEnlargedKeepingTransparency();
  void pictureWindowHasNoTaskbarEntry();
  void widePanelStartsHiddenWithItsSkin();
  void widePanelMovesItsHost();
  void firstModelHandsOverToTheEventPanel();

 private:
  QTemporaryDir* m_folder = nullptr;
};

void TestPictureWindows::init() {
  m_folder = new QTemporaryDir;
  const QString folder = m_folder->path() + "/";
  // The lookup hands back the folder with a trailing slash, so a picture name is appended to it as
  // is.
  SetSkinFolderLookup([folder] { return folder.toStdU16String(); });
}

void TestPictureWindows::cleanup() {
  SetSkinFolderLookup(nullptr);
  delete m_folder;
}

void TestPictureWindows::pngIsDrawnInItsOwnSize() {
  MakePng(m_folder->path(), "Scan to PDF_48x48.png", {20, 20}, Qt::red);
  CShowPicDlg picture;
  picture.SetPicture("Scan to PDF_48x48.png");
  QCOMPARE(picture.m_strPicPath, m_folder->path() + "/Scan to PDF_48x48.png");
  // The window stays 48 x 48 while the 20 x 20 PNG fills only its top-left corner: pixel (19, 19)
  // is red, (30, 30) is not.
  QCOMPARE(picture.size(), QSize(48, 48));
  const QImage image = picture.grab().toImage();
  QCOMPARE(QColor(image.pixel(19, 19)), QColor(Qt::red));
  QVERIFY(QColor(image.pixel(30, 30)) != QColor(Qt::red));
}

void TestPictureWindows::smallIconIsEnlargedKeepingTransparency() {
  QImage small(16, 16, QImage::Format_ARGB32);
  small.fill(Qt::transparent);
  // A 16 x 16 icon with a blue 8 x 8 centre; stretched three times to 48 x 48 the blue covers
  // 12..35, so (14, 14) and (24, 24) are blue and (2, 2) stays transparent.
  QPainter(&small).fillRect(4, 4, 8, 8, Qt::blue);
  CShowPicDlg picture;
  picture.SetPicture("none.png");
  picture.SetPicIcon(QIcon(QPixmap::fromImage(small)));
  // Setting an icon turns PNG drawing off; setting a PNG name again turns it back on.
  QVERIFY(!picture.m_bShowPng);
  const QImage image = picture.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(QColor(image.pixel(24, 24)), QColor(Qt::blue));
  QCOMPARE(QColor(image.pixel(14, 14)), QColor(Qt::blue));
  QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
  picture.SetPicture("Scan to PDF_48x48.png");
  QVERIFY(picture.m_bShowPng);
}

void TestPictureWindows::pictureWindowHasNoTaskbarEntry() {
  CShowPicDlg picture;
  QVERIFY(picture.windowFlags().testFlag(Qt::Tool));
  QVERIFY(picture.windowFlags().testFlag(Qt::FramelessWindowHint));
}

void TestPictureWindows::widePanelStartsHiddenWithItsSkin() {
  QImage skin(774, 226, QImage::Format_ARGB32);
  skin.fill(Qt::white);
  // The panel is 762 x 192 cut from a 774 x 226 skin at offset (6, 25), so the magenta square at
  // skin (6..15, 25..34) lands at panel (0..9, 0..9): (5, 5) is magenta and (12, 12) white.
  QPainter(&skin).fillRect(6, 25, 10, 10, Qt::magenta);
  skin.save(m_folder->path() + "/Event Panel_774x226.png");
  QWidget host;
  CZvScanTDlg panel(&host);
  QVERIFY(!panel.isVisible());
  QCOMPARE(panel.size(), QSize(762, 192));
  QVERIFY(!panel.mask().contains(QPoint(0, 0)));
  // The mask leaves out the corner but holds the centre, (381, 96) being half of 762 x 192.
  QVERIFY(panel.mask().contains(QPoint(381, 96)));
  const QImage image = panel.grab().toImage();
  QCOMPARE(QColor(image.pixel(5, 5)), QColor(Qt::magenta));
  QCOMPARE(QColor(image.pixel(12, 12)), QColor(Qt::white));
}

void TestPictureWindows::widePanelMovesItsHost() {
  QWidget host;
  host.show();
  CZvScanTDlg panel(&host);
  panel.show();
  panel.move(100, 80);
  // The panel at (100, 80) puts its host at (94, 55), the same 6 and 25 offset, with the skin's
  // full 774 x 226.
  QTRY_COMPARE(host.geometry(), QRect(94, 55, 774, 226));
}

void TestPictureWindows::firstModelHandsOverToTheEventPanel() {
  QWidget host;
  host.show();
  CZvScanTDlg panel(&host);
  auto* combo = panel.findChild<QComboBox*>("1006");
  combo->addItems({"first", "second"});
  panel.show();
  panel.move(100, 80);
  QList<int> chosen;
  QRect eventPanel;
  connect(&panel, &CZvScanTDlg::ModelSelected, this, [&](int index) { chosen << index; });
  connect(&panel, &CZvScanTDlg::ShowEventPanel, this, [&](const QRect& r) { eventPanel = r; });
  // A model other than the first keeps the panel open with no event panel asked for; the first
  // hides it, asks for a 462-wide event panel at the panel's place and narrows the host by 300,
  // from 774 to 474.
  emit combo->activated(1);
  QVERIFY(panel.isVisible());
  QVERIFY(eventPanel.isNull());
  emit combo->activated(0);
  QVERIFY(!panel.isVisible());
  QCOMPARE(chosen, (QList<int>{1, 0}));
  QCOMPARE(eventPanel, QRect(100, 80, 462, 192));
  QCOMPARE(host.geometry(), QRect(94, 55, 474, 226));
}

QUILLON_UI_TEST_MAIN(TestPictureWindows)
#include "tst_picture_windows.moc"
