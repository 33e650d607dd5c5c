// The text progress bar: its arithmetic, when it repaints, the two-coloured text and the empty
// range.
#include "widgets/CTextProgressCtrl.h"
#include "UiTestSupport.h"

namespace {

// Checks CTextProgressCtrl's bar-width arithmetic, its repaint rule, its two-coloured percentage
// text and its empty-range behaviour on a 200×20 bar. init builds a fresh bar with four distinct
// colours so pixels can be told apart, and waits for the bar to be exposed. Only then does it
// reset and install PaintCounter, so paints from the first show are not counted; cleanup deletes
// the bar. PaintCounter counts Paint events and always lets them through.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

constexpr COLORREF kBar = RGB(0, 0, 200);
constexpr COLORREF kRest = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(200, 0, 0);
constexpr COLORREF kTextOverBar = RGB(0, 200, 0);

// Both rectangle edges are inclusive, so QRect(0, 0, 100, 20) covers columns 0 to 99.
int CountColour(const QImage& image, QRect area, COLORREF colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == ToQColor(colour).rgb() ? 1 : 0;
  return n;
}

}  // namespace

class TestTextProgress : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void barWidthFollowsTheRange_data();
  void barWidthFollowsTheRange();
  void percentageIsDrawnInBothColours();
  void repaintsOnlyWhenTheBarChangesWidth();
  void emptyRangePaintsNothingAndStillStores();
  void stepsAndOffsets();

 private:
  QImage Grab() { return m_bar->grab().toImage(); }
  CTextProgressCtrl* m_bar = nullptr;
  PaintCounter m_counter;
};

void TestTextProgress::init() {
  m_bar = new CTextProgressCtrl;
  m_bar->resize(200, 20);
  m_bar->SetBarColor(kBar);
  m_bar->SetBkColor(kRest);
  m_bar->SetTextColor(kText);
  m_bar->SetTextBkColor(kTextOverBar);
  m_bar->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_bar));
  m_counter.paints = 0;
  m_bar->installEventFilter(&m_counter);
}

void TestTextProgress::cleanup() { delete m_bar; }

void TestTextProgress::barWidthFollowsTheRange_data() {
  QTest::addColumn<int>("min");
  QTest::addColumn<int>("max");
  QTest::addColumn<int>("pos");
  QTest::addColumn<int>("barPixels");
  // The width is the bar width 200 × (pos − min) / (max − min), truncated. For example, 0..3 at 1
  // gives 200 / 3 = 66.67, so 66; 10..20 at 15 gives 100.
  QTest::newRow("half") << 0 << 100 << 50 << 100;
  QTest::newRow("offset range") << 10 << 20 << 15 << 100;
  QTest::newRow("truncated") << 0 << 3 << 1 << 66;
  QTest::newRow("start") << 0 << 100 << 0 << 0;
  QTest::newRow("above max") << 0 << 100 << 150 << 200;
}

void TestTextProgress::barWidthFollowsTheRange() {
  QFETCH(int, min);
  QFETCH(int, max);
  QFETCH(int, pos);
  QFETCH(int, barPixels);
  m_bar->SetRange(min, max);
  m_bar->SetPos(pos);
  // The stored width is not clamped: 150 on 0..100 gives 300, while the drawn bar fills the whole
  // 200 px.
  QCOMPARE(m_bar->m_nBarWidth, pos > max ? 300 : barPixels);
  const QImage image = Grab();
  // Checks row 1 on both sides of the edge: the last bar pixel and the first background pixel.
  if (barPixels > 0) QCOMPARE(image.pixel(barPixels - 1, 1), ToQColor(kBar).rgb());
  if (barPixels < 200) QCOMPARE(image.pixel(barPixels, 1), ToQColor(kRest).rgb());
}

void TestTextProgress::percentageIsDrawnInBothColours() {
  m_bar->SetPos(50);
  const QImage image = Grab();
  QVERIFY(CountColour(image, QRect(0, 0, 100, 20), kTextOverBar) > 0);
  QVERIFY(CountColour(image, QRect(100, 0, 100, 20), kText) > 0);
  QCOMPARE(CountColour(image, QRect(0, 0, 100, 20), kText), 0);
  QCOMPARE(CountColour(image, QRect(100, 0, 100, 20), kTextOverBar), 0);
  m_bar->SetShowText(false);
  const QImage plain = Grab();
  QCOMPARE(CountColour(plain, plain.rect(), kText) + CountColour(plain, plain.rect(), kTextOverBar), 0);
}

void TestTextProgress::repaintsOnlyWhenTheBarChangesWidth() {
  m_bar->SetPos(50);
  // One paint, because the width went from 0 to 100.
  QCOMPARE(m_counter.paints, 1);
  m_bar->resize(50, 20);
  QCoreApplication::processEvents();
  m_counter.paints = 0;
  m_bar->SetPos(50);  // the same position repaints after a resize
  QCOMPARE(m_counter.paints, 1);
  // 50 on 0..100 over a 50 px bar gives 50 × 50 / 100 = 25.
  QCOMPARE(m_bar->m_nBarWidth, 25);
  m_bar->SetPos(51);  // 25.5 pixels: still 25
  QCOMPARE(m_counter.paints, 1);
  m_bar->SetPos(52);
  // 52 gives 26 px, a width change, so it paints.
  QCOMPARE(m_counter.paints, 2);
}

void TestTextProgress::emptyRangePaintsNothingAndStillStores() {
  m_bar->SetPos(30);
  m_bar->SetRange(40, 40);
  m_counter.paints = 0;
  // SetPos returns the previous position; with min equal to max the new one is stored but nothing
  // repaints.
  QCOMPARE(m_bar->SetPos(45), 30);
  QCOMPARE(m_bar->GetPos(), 45);
  QCOMPARE(m_bar->SetPos(40), 45);
  QCOMPARE(m_counter.paints, 0);
  m_bar->repaint();
  QCOMPARE(m_counter.paints, 1);
}

void TestTextProgress::stepsAndOffsets() {
  // SetStep returns the previous step, 10 here. StepIt returns the old position 0 and moves to 10,
  // and OffsetPos(-3) returns 10 and leaves 7.
  QCOMPARE(m_bar->SetStep(10), 10);
  QCOMPARE(m_bar->StepIt(), 0);
  QCOMPARE(m_bar->OffsetPos(-3), 10);
  QCOMPARE(m_bar->GetPos(), 7);
}

QUILLON_UI_TEST_MAIN(TestTextProgress)
#include "tst_text_progress.moc"
