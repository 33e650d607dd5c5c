// The skinned button: notices to its owner, its size from the first images, the picture of
// each mouse state, the one-time background fill and notices to a destroyed owner.
#include "widgets/CPngButton.h"
#include "UiTestSupport.h"
#include "WindowMessages.h"

#include <QSignalSpy>

namespace {
// Mouse input goes through the window, as the window system delivers it, so that entering,
// leaving and double clicks are detected by Qt itself.
void MoveTo(QWidget* widget, QPoint pos) {
  // Positions are mapped into the top-level window, since the window-handle overloads of QTest
  // take window coordinates.
  QWidget* top = widget->window();
  QTest::mouseMove(top->windowHandle(), widget->mapTo(top, pos));
}

void DoubleClick(QWidget* widget, QPoint pos) {
  QWidget* top = widget->window();
  QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, pos));
}
}  // namespace

// Every test starts from a 59 x 59 button at (20, 10) in a 200 x 120 owner, with red, green and
// blue images for normal, hover and pressed, and the pointer parked outside the button.
class TestPngButton : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void hoverAfterEnteringThenLeave();
  void pressAndDoubleClick();
  void firstImagesSizeTheButtonOnly();
  void missingImageShrinksTheButtonToNothing();
  void eachStateDrawsItsImage_data();
  void eachStateDrawsItsImage();
  void backgroundFillStaysUnderTheImage();
  void textColourAndPlacement();
  void noticeForADestroyedOwnerIsDropped();

 private:
  QString Png(const QString& name, QSize size, QColor colour) { return MakePng(m_folder->path(), name, size, colour); }
  QTemporaryDir* m_folder = nullptr;
  RecordingWindow* m_owner = nullptr;
  CPngButton* m_button = nullptr;
};

void TestPngButton::init() {
  m_folder = new QTemporaryDir;
  m_owner = new RecordingWindow;
  m_owner->resize(200, 120);
  m_button = new CPngButton(m_owner);
  m_button->move(20, 10);
  // The 3 comes back as wParam with each notice the owner receives.
  m_button->SetImages(m_owner->Handle(), 3, Png("n.png", {59, 59}, Qt::red), Png("h.png", {59, 59}, Qt::green),
                      Png("p.png", {59, 59}, Qt::blue));
  m_owner->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_owner));
  // Parks the pointer at the owner's far corner, outside the button, so a test's first move onto
  // the button is a real entry.
  MoveTo(m_owner, QPoint(190, 110));
}

void TestPngButton::cleanup() {
  delete m_owner;
  delete m_folder;
}

void TestPngButton::hoverAfterEnteringThenLeave() {
  MoveTo(m_button, QPoint(5, 5));
  MoveTo(m_button, QPoint(10, 10));
  // Two moves inside give one hover notice; moving out then gives one leave and clears the hover
  // and tracking flags.
  QTRY_COMPARE(m_owner->Count(WM_UI_NOTIFY, PNGBTN_HOVER), 1);
  QCOMPARE(m_owner->messages.back().wParam, WParam{3});
  MoveTo(m_button, QPoint(20, 20));
  MoveTo(m_owner, QPoint(150, 100));
  QTRY_COMPARE(m_owner->Count(WM_UI_NOTIFY, PNGBTN_LEAVE), 1);
  QCOMPARE(m_owner->Count(WM_UI_NOTIFY, PNGBTN_HOVER), 1);
  QCOMPARE(m_button->m_bHover, 0);
  QCOMPARE(m_button->m_bTracking, 0);
  // A new entry hovers again.
  MoveTo(m_button, QPoint(5, 5));
  QTRY_COMPARE(m_owner->Count(WM_UI_NOTIFY, PNGBTN_HOVER), 2);
}

void TestPngButton::pressAndDoubleClick() {
  QSignalSpy clicks(m_button, &QPushButton::clicked);
  QTest::mouseClick(m_button, Qt::LeftButton, {}, QPoint(10, 10));
  QCOMPARE(clicks.count(), 1);
  QTRY_COMPARE(m_owner->Count(WM_UI_NOTIFY, PNGBTN_DOWN), 1);
  m_owner->messages.clear();
  clicks.clear();
  // A double click counts as two clicks but posts DOWN only once.
  DoubleClick(m_button, QPoint(10, 10));
  QCOMPARE(clicks.count(), 2);
  // Lets any further notice arrive before counting, so an extra DOWN would show.
  QCoreApplication::processEvents();
  QCOMPARE(m_owner->Count(WM_UI_NOTIFY, PNGBTN_DOWN), 1);
}

void TestPngButton::firstImagesSizeTheButtonOnly() {
  // The first images set 59 x 59; later, larger images change neither the geometry nor the image
  // rectangle.
  QCOMPARE(m_button->geometry(), QRect(20, 10, 59, 59));
  QCOMPARE(m_button->m_rcImage, QRect(0, 0, 59, 59));
  const QString big = Png("big.png", {80, 40}, Qt::yellow);
  m_button->SetImages(m_owner->Handle(), 3, big, big);
  QCOMPARE(m_button->geometry(), QRect(20, 10, 59, 59));
  QCOMPARE(m_button->m_rcImage, QRect(0, 0, 59, 59));
  // A button given its image rectangle first keeps its own size.
  CPngButton placed(m_owner);
  placed.setGeometry(5, 5, 34, 34);
  placed.SetImageRect(22, 3, 34, 34);
  placed.SetImages(m_owner->Handle(), 1, big, big);
  QCOMPARE(placed.geometry(), QRect(5, 5, 34, 34));
}

void TestPngButton::missingImageShrinksTheButtonToNothing() {
  CPngButton button(m_owner);
  button.setGeometry(30, 30, 40, 40);
  button.SetImages(m_owner->Handle(), 1, m_folder->filePath("none.png"), "");
  // An unreadable normal image leaves the button 0 x 0 in its place.
  QCOMPARE(button.geometry(), QRect(30, 30, 0, 0));
}

void TestPngButton::eachStateDrawsItsImage_data() {
  QTest::addColumn<QString>("state");
  QTest::addColumn<QColor>("expected");
  QTest::newRow("normal") << "normal" << QColor(Qt::red);
  QTest::newRow("hover") << "hover" << QColor(Qt::green);
  QTest::newRow("pressed") << "pressed" << QColor(Qt::blue);
}

void TestPngButton::eachStateDrawsItsImage() {
  QFETCH(QString, state);
  QFETCH(QColor, expected);
  // Hover needs a real entry, while pressed is forced by setDown; pixel (30, 30) lies inside the
  // 59 x 59 image.
  if (state == "hover") {
    MoveTo(m_button, QPoint(5, 5));
    QTRY_COMPARE(m_button->m_bHover, 1);
  }
  if (state == "pressed") m_button->setDown(true);
  QCOMPARE(QColor(m_button->grab().toImage().pixel(30, 30)), expected);
}

void TestPngButton::backgroundFillStaysUnderTheImage() {
  // A 10 x 10 image at (20, 20) leaves (5, 5) outside it, where only the fill can show.
  m_button->SetImageRect(20, 20, 10, 10);
  QVERIFY(QColor(m_button->grab().toImage().pixel(5, 5)) != QColor(255, 0, 255));
  m_button->SetBkColor(RGB(255, 0, 255));
  QCOMPARE(QColor(m_button->grab().toImage().pixel(5, 5)), QColor(255, 0, 255));
  // Later repaints (a hover) draw the image over what the fill left.
  m_button->m_bHover = 1;
  const QImage hovered = m_button->grab().toImage();
  QCOMPARE(QColor(hovered.pixel(5, 5)), QColor(255, 0, 255));
  QCOMPARE(QColor(hovered.pixel(25, 25)), QColor(Qt::green));
  // Setting another colour fills again with it.
  m_button->SetBkColor(RGB(0x33, 0x33, 0x33));
  QCOMPARE(QColor(m_button->grab().toImage().pixel(5, 5)), QColor(0x33, 0x33, 0x33));
}

void TestPngButton::textColourAndPlacement() {
  m_button->setText("W");
  // An empty image rectangle leaves only the text to draw, in pure blue so its pixels can be
  // counted.
  m_button->SetImageRect(0, 0, 0, 0);
  m_button->SetTextColor(RGB(0, 0, 255));
  auto bluePixels = [this](QRect area) {
    const QImage image = m_button->grab().toImage();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += QColor(image.pixel(x, y)) == QColor(0, 0, 255) ? 1 : 0;
    return n;
  };
  // By default blue lies within x 15..44 and none in the left 12 columns; alignment 1 brings it
  // into those columns, and text position 40 keeps it within x 40..58 near the top.
  QVERIFY(bluePixels(QRect(15, 0, 30, 59)) > 0);
  QCOMPARE(bluePixels(QRect(0, 0, 12, 59)), 0);
  QCOMPARE(m_button->SetTextAlign(1), 1);
  QVERIFY(bluePixels(QRect(0, 0, 12, 59)) > 0);
  m_button->SetTextPos(40, 0);
  QCOMPARE(bluePixels(QRect(0, 0, 39, 59)), 0);
  QVERIFY(bluePixels(QRect(40, 0, 19, 20)) > 0);
}

void TestPngButton::noticeForADestroyedOwnerIsDropped() {
  auto* owner = new RecordingWindow;
  // Rebinds the button to a new owner that is then deleted; the hover and click after that must
  // reach neither the fixture's owner nor the freed window.
  m_button->SetImages(owner->Handle(), 1, m_folder->filePath("n.png"), m_folder->filePath("h.png"));
  QTest::mouseClick(m_button, Qt::LeftButton, {}, QPoint(10, 10));
  delete owner;
  MoveTo(m_button, QPoint(5, 5));
  QTRY_COMPARE(m_button->m_bHover, 1);
  QTest::mouseClick(m_button, Qt::LeftButton, {}, QPoint(10, 10));
  QCoreApplication::processEvents();
  QVERIFY(m_owner->messages.empty());
}

QUILLON_UI_TEST_MAIN(TestPngButton)
#include "tst_png_button.moc"
