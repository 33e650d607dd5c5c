// Writes one review picture of the skin folder: the event panel and the settings window's job strip
// put together from the skin images at the places the windows use, then every image with its name,
// shown on the colour it is drawn over (or a checkerboard where that is not fixed).
//
// usage: skin_contact_sheet <skin folder> <output png>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

// Sheet width sets the grid: (1400 - 2 * 24) / 200 gives 6 columns of cells in ContactSheet, and
// the widest row, the two panel skins with their gap, ends at 24 + 474 + 40 + 774 = 1312.
constexpr int kSheetWidth = 1400;
constexpr int kMargin = 24;
constexpr int kCellWidth = 200;
// Each picture is drawn inside a square frame of this side, centred in its 200-pixel-wide cell;
// the cell is 40 pixels taller to hold the two-line label below the frame.
constexpr int kCellPicture = 140;
constexpr int kCellHeight = kCellPicture + 40;

// Filled over the whole sheet before anything is drawn, so it shows wherever no picture or
// backdrop covers it.
const QColor kSheetColour(236, 239, 243);
const QColor kHeaderColour(0x2E, 0x34, 0x3D);

// Folder every skin lookup resolves against; main sets it before ContactSheet runs, and all
// helpers read it through Skin.
QDir g_skins;

// A missing or unreadable file gives a null QImage, so a missing name shows an empty frame
// labelled 0 x 0 instead of stopping the sheet.
QImage Skin(const QString& name) { return QImage(g_skins.filePath(name)); }

// White first, then grey 8-pixel squares every 16 pixels, each row of squares shifted by 8 so grey
// and white alternate; squares at the right and bottom edge are cut to the area.
void DrawCheckerboard(QPainter& p, QRect area) {
  p.fillRect(area, QColor(255, 255, 255));
  // (y - top) / 8 % 2 is the row's parity: even rows start grey at the left edge, odd rows start 8
  // pixels in.
  for (int y = area.top(); y < area.bottom(); y += 8)
    for (int x = area.left() + ((y - area.top()) / 8 % 2) * 8; x < area.right(); x += 16)
      p.fillRect(QRect(x, y, 8, 8).intersected(area), QColor(214, 218, 224));
}

// The colour a window paints behind an image, where the window fixes it.
bool Backdrop(const QString& name, QColor* colour) {
  // The tests run in order and the first match wins, so a 34x34 state picture gets its state
  // colour before any prefix test; contains is case-sensitive, which is why "Unlock" needs its own
  // test besides "Lock".
  if (name.contains("_34x34_Normal"))
    *colour = QColor(0x33, 0x33, 0x33);
  else if (name.contains("_34x34_Hover"))
    *colour = QColor(0x1C, 0x1C, 0x1C);
  else if (name.contains("_34x34_Selected"))
    *colour = QColor(0, 120, 219);
  else if (name.startsWith("Exit_") || name.startsWith("Settings_") || name.startsWith("Event icon"))
    *colour = kHeaderColour;
  else if (name.startsWith("Button_") || name.contains("Lock") || name.contains("Unlock"))
    *colour = QColor(240, 240, 240);
  else
    return false;
  // On true the colour has been set; on false it is left untouched and DrawCell falls back to a
  // checkerboard.
  return true;
}

void DrawLabel(QPainter& p, QRect area, const QString& text, int pointSize = 9) {
  // The font and pen are set on the painter itself, so text drawn later with the same painter
  // keeps them until changed.
  QFont font("DejaVu Sans");
  font.setPointSize(pointSize);
  p.setFont(font);
  p.setPen(QColor(40, 44, 52));
  p.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

// The host window with the event panel on it, as the windows place them, the mouse on job 3.
QImage EventPanelMockup() {
  // The host is 26 rows taller than the 474x200 skin; the gradient fills it so the skin's
  // transparent and shadowed pixels show over a coloured backdrop.
  QImage host(474, 226, QImage::Format_ARGB32_Premultiplied);
  QLinearGradient desktop(0, 0, 474, 226);
  desktop.setColorAt(0, QColor(86, 120, 160));
  desktop.setColorAt(1, QColor(150, 176, 200));
  QPainter p(&host);
  p.fillRect(host.rect(), desktop);
  QImage skin = Skin("Event Panel_474x200.png");
  // The whole skin is drawn first so its shadow and transparent border blend over the gradient.
  p.drawImage(0, 0, skin);
  // From here on coordinates are panel coordinates, the same ones the tests in skin_files_test use
  // through PanelPixel.
  p.translate(6, 25);
  QPainterPath region;
  region.addRoundedRect(QRectF(0, 0, 461, 167), 12.5, 12.5);
  p.setClipPath(region);
  // Redraws the skin part from source pixel (7, 25), 461 x 167, inside the rounded clip; the tests
  // read the background from the same source offset.
  p.drawImage(0, 0, skin, 7, 25, 461, 167);
  p.drawImage(15, 4, Skin("Event icon_18x18.png"));
  // Exit is 31 and settings 51 pixels from the panel's right edge, at x 430 and 410; the test
  // requires the 35 x 15 area from x 410 to be one colour.
  p.drawImage(461 - 31, 5, Skin("Exit_Normal_15x15.png"));
  p.drawImage(461 - 51, 5, Skin("Settings_Hover_15x15.png"));
  // Jobs 1 to 4 show the Normal, Pressed, Hover and Normal pictures, so one panel shows all three
  // button states.
  const char* jobs[] = {"SCAN_Normal.png", "PDF_Pressed.png", "EMAIL_Hover.png", "PRINT_Normal.png"};
  const char* labels[] = {"Scan", "PDF", "E-mail", "Print"};
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  p.setFont(font);
  for (int i = 0; i < 4; ++i) {
    // Buttons are 110 pixels apart from x 38 (38, 148, 258, 368), and their labels start at y 135,
    // straight under the 58 rows from y 77.
    p.drawImage(38 + 110 * i, 77, Skin(jobs[i]));
    p.setPen(Qt::black);
    p.drawText(QRect(38 + 110 * i, 135, 58, 16), Qt::AlignCenter, labels[i]);
  }
  p.drawText(QRect(15, 37, 140, 16), Qt::AlignLeft | Qt::AlignVCenter, "Scanner model:");
  // The box starts at 461 - 306 = 155 and is 290 wide, with a grey outline and white fill; its
  // text is inset 6 pixels.
  p.setPen(QColor(160, 168, 178));
  p.setBrush(Qt::white);
  p.drawRect(QRect(461 - 306, 34, 290, 20));
  p.setPen(Qt::black);
  p.drawText(QRect(461 - 300, 34, 280, 20), Qt::AlignLeft | Qt::AlignVCenter, "Virtual Scanner 600");
  p.setPen(Qt::white);
  p.drawText(QRect(43, 5, 150, 16), Qt::AlignLeft | Qt::AlignVCenter, "Quillon");
  // Clipping is turned off so the 48x48 picture can rise 24 pixels above the panel's top edge; at
  // x = 461 / 2 - 24 = 206 its centre sits over the panel's middle.
  p.setClipping(false);
  p.drawImage(461 / 2 - 24, -24, Skin("Scan to Email_48x48.png"));
  return host;
}

// The settings window's dark strip with its four job buttons, button 2 shown and button 3 hovered.
QImage SettingsStripMockup() {
  // The title row is 41 pixels and the buttons sit at y 41, 82, 123 and 164, so the last one ends
  // at 205 and 10 rows of the strip fill remain below it.
  QImage strip(146, 215, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&strip);
  p.fillRect(strip.rect(), QColor(0x33, 0x33, 0x33));
  QFont font("DejaVu Sans");
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 146, 41), Qt::AlignCenter, "Buttons");
  const char* jobs[] = {"SCAN", "PDF", "EMAIL", "PRINT"};
  const char* states[] = {"Normal", "Selected", "Hover", "Normal"};
  // These fills are the same colours Backdrop gives the Normal, Selected and Hover pictures, so
  // the grid cells show those pictures on the colour used here.
  const QColor fills[] = {QColor(0x33, 0x33, 0x33), QColor(0, 120, 219), QColor(0x1C, 0x1C, 0x1C),
                          QColor(0x33, 0x33, 0x33)};
  for (int i = 0; i < 4; ++i) {
    QRect button(0, 41 * (i + 1), 146, 41);
    p.fillRect(button, fills[i]);
    // For i = 1 the name is "PDF_34x34_Selected.png"; the picture goes into a 34x34 target at x
    // 22, 3 pixels below the button's top.
    p.drawImage(QRect(22, button.top() + 3, 34, 34), Skin(QString("%1_34x34_%2.png").arg(jobs[i], states[i])));
    p.drawText(QRect(74, button.top(), 72, 41), Qt::AlignLeft | Qt::AlignVCenter, QString("Button %1").arg(i + 1));
  }
  return strip;
}

// One picture in its cell, enlarged by whole steps while it fits, with its name below.
void DrawCell(QPainter& p, QPoint origin, const QString& name) {
  QImage image = Skin(name);
  // The frame's left edge is (200 - 140) / 2 = 30 pixels into the cell.
  QRect frame(origin.x() + (kCellWidth - kCellPicture) / 2, origin.y(), kCellPicture, kCellPicture);
  QColor backdrop;
  if (Backdrop(name, &backdrop))
    p.fillRect(frame, backdrop);
  else
    DrawCheckerboard(p, frame);
  // The largest whole factor that fits both sides, kept between 1 and 4; the inner max guards the
  // division when a null image has zero size. For 59x59, 140 / 59 = 2 shows it at 118; for 15x15,
  // 9 is cut to 4, giving 60; for 474 wide, 0 is raised to 1.
  int scale =
      std::max(1, std::min(kCellPicture / std::max(1, image.width()), kCellPicture / std::max(1, image.height())));
  scale = std::min(scale, 4);
  QSize shown = image.size() * scale;
  // Only a picture still larger than the frame at factor 1 is shrunk, keeping its aspect, e.g. a
  // 256x256 icon to 140x140.
  if (shown.width() > kCellPicture || shown.height() > kCellPicture)
    shown.scale(kCellPicture, kCellPicture, Qt::KeepAspectRatio);
  QRect target(frame.center().x() - shown.width() / 2, frame.center().y() - shown.height() / 2, shown.width(),
               shown.height());
  p.drawImage(target, image);
  // Name on the first line, pixel size on the second, within the 36 rows below the frame.
  DrawLabel(p, QRect(origin.x(), frame.bottom() + 4, kCellWidth, 36),
            QString("%1\n%2 x %3").arg(name).arg(image.width()).arg(image.height()), 8);
}

// Each window and tray icon at the small sizes a tray or a title bar shows, on a dark and a light bar.
QImage SmallIconRow() {
  // Each name is built as icons/<number>_<size>.png, so these lists have to match the sized icon
  // files.
  const QStringList numbers = {"128", "129", "184", "192", "222"};
  const int sizes[] = {16, 24, 32, 48, 64};
  // 230 pixels per icon group hold the 8-pixel start, 16 + 24 + 32 + 48 + 64 = 184 and five
  // 6-pixel gaps, 222 in all; the top 80 rows are the dark bar, the next 80 the light bar.
  QImage row(numbers.size() * 230, 2 * 80, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&row);
  p.fillRect(QRect(0, 0, row.width(), 80), QColor(0x2B, 0x2B, 0x2B));
  p.fillRect(QRect(0, 80, row.width(), 80), QColor(0xF3, 0xF3, 0xF3));
  for (int band = 0; band < 2; ++band)
    for (int i = 0; i < numbers.size(); ++i) {
      int x = i * 230 + 8;
      for (int size : sizes) {
        // (64 - size) / 2 centres each icon in the 64-pixel-high band, e.g. 24 rows lower for 16.
        p.drawImage(x, band * 80 + 8 + (64 - size) / 2, Skin(QString("icons/%1_%2.png").arg(numbers[i]).arg(size)));
        x += size + 6;
      }
    }
  return row;
}

// Top-level PNGs sorted ignoring case, then only the icons subfolder PNGs without '_', the
// full-size ones such as icons/128.png; the sized variants appear in SmallIconRow instead.
QStringList SkinNames() {
  QStringList names = g_skins.entryList({"*.png"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QString& icon : QDir(g_skins.filePath("icons")).entryList({"*.png"}, QDir::Files, QDir::Name))
    if (!icon.contains('_')) names << "icons/" + icon;
  return names;
}

// The two panel backgrounds get a row of their own at full size; the rest go into the grid.
QImage ContactSheet() {
  QStringList names = SkinNames();
  QStringList wide = {"Event Panel_474x200.png", "Event Panel_774x226.png"};
  // The two panel skins get their own row at full size, so they are taken out of the grid list.
  for (const QString& name : wide) names.removeAll(name);
  const int columns = (kSheetWidth - 2 * kMargin) / kCellWidth;
  // Rounds up, e.g. 61 names in 6 columns make 11 rows.
  const int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
  // The sections stack downward: mockups at x2 (452 rows) plus 40, the panel skins (226 rows, the
  // taller skin) plus 50, the icon row (160) plus 50, then the grid, whose row count sets the
  // sheet's height.
  const int mockupTop = kMargin + 24;
  const int backgroundsTop = mockupTop + 2 * 226 + 40;
  const int iconsTop = backgroundsTop + 226 + 50;
  const int gridTop = iconsTop + 160 + 50;
  QImage sheet(kSheetWidth, gridTop + rows * kCellHeight + kMargin, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(kSheetColour);
  QPainter p(&sheet);
  // No smoothing, so enlarged pictures in the mockups and cells show their pixels as sharp
  // squares.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  DrawLabel(p, QRect(0, kMargin - 8, kSheetWidth, 30), "Quillon skin images", 13);
  // Drawing into a rectangle twice the mockup's size enlarges it by two.
  p.drawImage(QRect(kMargin, mockupTop, 2 * 474, 2 * 226), EventPanelMockup());
  p.drawImage(QRect(kMargin + 2 * 474 + 40, mockupTop, 2 * 146, 2 * 215), SettingsStripMockup());
  DrawLabel(p, QRect(kMargin, mockupTop + 2 * 226 + 6, 2 * 474, 20), "event panel on its host window (x2)");
  DrawLabel(p, QRect(kMargin + 2 * 474 + 40, mockupTop + 2 * 215 + 6, 2 * 146, 20), "settings job strip (x2)");
  int x = kMargin;
  for (const QString& name : wide) {
    QImage image = Skin(name);
    // Each panel skin gets a checkerboard of its own size behind it, so its transparent parts can
    // be seen.
    DrawCheckerboard(p, QRect(x, backgroundsTop, image.width(), image.height()));
    p.drawImage(x, backgroundsTop, image);
    DrawLabel(p, QRect(x, backgroundsTop + 226 + 6, image.width(), 20),
              QString("%1  %2 x %3").arg(name).arg(image.width()).arg(image.height()));
    x += image.width() + 40;
  }
  p.drawImage(kMargin, iconsTop, SmallIconRow());
  // The label sits 6 rows below the 160-row icon image.
  DrawLabel(p, QRect(kMargin, iconsTop + 166, 5 * 230, 20),
            "icons 128, 129, 184, 192, 222 at 16, 24, 32, 48 and 64 pixels");
  // Cells fill row by row: name i goes to column i % 6 and row i / 6.
  for (int i = 0; i < names.size(); ++i)
    DrawCell(p, QPoint(kMargin + (i % columns) * kCellWidth, gridTop + (i / columns) * kCellHeight), names[i]);
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  // A QGuiApplication has to exist before fonts are made and text is drawn.
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <skin folder> <output png>\n", argv[0]);
    // Wrong arguments exit with 2; missing skins or a failed write exit with 1.
    return 2;
  }
  g_skins = QDir(QString::fromLocal8Bit(argv[1]));
  // Only this one file is checked to accept the folder; any other missing picture just loads as
  // null.
  if (!g_skins.exists("Event Panel_474x200.png")) {
    std::fprintf(stderr, "no skin images in %s\n", argv[1]);
    return 1;
  }
  QImage sheet = ContactSheet();
  // QImage::save chooses the format from the output name's suffix.
  if (!sheet.save(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("contact sheet: %s\n",
              QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath().toLocal8Bit().constData());
  return 0;
}
