// Writes A4 pages of printed prose for the OCR bench: sentences of common English words from a
// seeded generator (every run draws the same pages), 11 pt DejaVu Serif at the page's dpi,
// saved as JPEG with the resolution in the file.
//   bench_make_text_pages <folder> <count> [dpi]
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTextOption>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Adjacent literals join into one string that PageText splits on single spaces, so each piece but
// the last ends in a space; without it two words would merge into one.
const char* const kWords =
    "the of and to in is that for it as was with be by on not he this are or his from at which but "
    "have an they you were her she there been one all we their has would when if so no will can "
    "more "
    "about said up out them some into than only other time new could these two may first then do "
    "any "
    "like my now over such our man me even most made after also did many before must through back "
    "years where much your way well down should because each just those people how too little "
    "state "
    "good very make world still own see men work long get here between both life being under never "
    "day same another know while last might us great old year off come since against go came right "
    "used take three states himself few house use during without again place around however home "
    "small found thought went say part once general high upon school every does got united left "
    "number course war until always away something fact though water less public put think almost "
    "hand enough far took head yet government system better set told nothing night end why called "
    "eyes find going look asked later knew point next program city business give group toward "
    "young "
    "days let room president side social given present several order national possible rather "
    "second "
    "face per among form important often things looking early white case john become large big "
    "need "
    "four within felt along children saw best church ever least power development light thing "
    "family "
    "interest want members mind country area others done turned although open problem sense "
    "service";

// Builds 60 sentences of 8 to 14 words, drawn uniformly and with repeats from kWords, each with a
// capital first letter and a closing period, joined by spaces. It draws from the caller's
// generator, so a page's text depends on every page drawn before it.
QString PageText(std::mt19937& random) {
  const QStringList words = QString(kWords).split(' ');
  std::uniform_int_distribution<int> pick(0, static_cast<int>(words.size()) - 1);
  std::uniform_int_distribution<int> length(8, 14);
  QStringList sentences;
  for (int sentence = 0; sentence < 60; ++sentence) {
    QStringList chosen;
    for (int word = length(random); word > 0; --word) chosen << words[pick(random)];
    QString text = chosen.join(' ') + '.';
    text[0] = text[0].toUpper();
    sentences << text;
  }
  return sentences.join(' ');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <folder> <count> [dpi]\n", argv[0]);
    return 2;
  }
  // Set before QGuiApplication is built, so no display is needed; the application object itself
  // must exist before QFont and QPainter can render text.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  // A count that is not a number gives 0, so no page is written and the program still returns 0.
  const int count = std::atoi(argv[2]);
  const double dpi = argc > 3 ? std::atof(argv[3]) : 300.0;
  // One fixed-seed generator serves all pages, so the same count always yields the same pages.
  std::mt19937 random(1902);
  for (int page = 1; page <= count; ++page) {
    // At 300 dpi, 8.27 × 300 = 2481 and 11.69 × 300 = 3507 pixels, truncated.
    QImage image(static_cast<int>(8.27 * dpi), static_cast<int>(11.69 * dpi), QImage::Format_RGB32);
    // At 300 dpi, 300 / 0.0254 = 11811 dots per metre. This is set before painting so that the
    // page's dpi is the one the 11 pt font is sized at, about 46 px at 300 dpi.
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      QFont font("DejaVu Serif");
      font.setPointSizeF(11);
      painter.setFont(font);
      painter.setPen(Qt::black);
      // At 0.8 inch, this is 240 px at 300 dpi, leaving a text box 2001 px wide.
      const int margin = static_cast<int>(dpi * 0.8);
      QTextOption option;
      option.setWrapMode(QTextOption::WordWrap);
      painter.drawText(QRectF(margin, margin, image.width() - 2 * margin, image.height() - 2 * margin),
                       PageText(random), option);
    }
    // Page numbers are padded to two digits, giving page-01.jpg; from page 100 on they have three.
    const QString path = QString("%1/page-%2.jpg").arg(argv[1]).arg(page, 2, 10, QChar('0'));
    // The first failed save ends the run with 1, and the pages already written stay.
    if (!image.save(path, "JPEG", 85)) return 1;
  }
  return 0;
}
