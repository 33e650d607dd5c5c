// Checks the installed skin folder against the names and pixel sizes the windows load, and checks
// that the pictures leave room where the windows put their controls and texts.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every test reads the pictures from this folder under the build's distribution directory.
const std::filesystem::path kSkinFolder = std::filesystem::path(QUILLON_DIST_DIR) / "HKUIImg";

// A picture's path relative to kSkinFolder and the pixel size it has to have.
struct SkinFile {
  std::string name;
  int width;
  int height;
};

// Every picture a window of the program loads by name, at the size its name or its window gives.
std::vector<SkinFile> ExpectedSkins() {
  std::vector<SkinFile> files = {
      {"Event Panel_474x200.png", 474, 200},
      {"Event Panel_774x226.png", 774, 226},
      {"Scan completed_48x48.png", 48, 48},
      {"Scan to PDF_48x48.png", 48, 48},
      {"Scan to Email_48x48.png", 48, 48},
      {"Scan to Print_48x48.png", 48, 48},
      {"Scan to OCR_48x48.png", 48, 48},
      {"Event Settings_48x48.png", 48, 48},
      {"LampQuestion_48x48.png", 48, 48},
      {"error icon_48x48.png", 48, 48},
      {"warning icon_48x48.png", 48, 48},
      {"Event icon_18x18.png", 18, 18},
      {"Lock.png", 20, 40},
      {"Unlock.png", 20, 40},
      {"Lock gray out.png", 20, 40},
      {"Unlock gray out.png", 20, 40},
      {"white border.png", 79, 100},
      {"black border.png", 79, 100},
  };
  // Three states for each of three controls add 9 files.
  for (const char* state : {"Normal", "Hover", "Pressed"}) {
    files.push_back({std::string("Exit_") + state + "_15x15.png", 15, 15});
    files.push_back({std::string("Settings_") + state + "_15x15.png", 15, 15});
    files.push_back({std::string("Button_") + state + "_130x20.png", 130, 20});
  }
  // Each job has three 59x59 pictures and three 34x34 ones, 24 files for the four jobs.
  for (const char* job : {"SCAN", "PDF", "EMAIL", "PRINT"}) {
    for (const char* state : {"Normal", "Hover", "Pressed"})
      files.push_back({std::string(job) + "_" + state + ".png", 59, 59});
    for (const char* state : {"Normal", "Hover", "Selected"})
      files.push_back({std::string(job) + "_34x34_" + state + ".png", 34, 34});
  }
  return files;
}

// Each of the five numbers has a 256x256 picture and five sized copies, 30 files in all.
std::vector<SkinFile> ExpectedIcons() {
  std::vector<SkinFile> files;
  for (const char* number : {"128", "129", "184", "192", "222"}) {
    files.push_back({std::string("icons/") + number + ".png", 256, 256});
    for (int size : {16, 24, 32, 48, 64})
      files.push_back({std::string("icons/") + number + "_" + std::to_string(size) + ".png", size, size});
  }
  return files;
}

QImage LoadSkin(const std::string& name) {
  // The picture is converted to ARGB32 so that pixel colours and alpha compare the same whatever
  // format the PNG was stored in; a null image stays null, so isNull still works afterwards.
  QImage image(QString::fromStdString((kSkinFolder / name).string()));
  return image.convertToFormat(QImage::Format_ARGB32);
}

double Luminance(QColor c) {
  // Linearises an 8-bit sRGB channel as in the WCAG relative luminance formula.
  auto channel = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(QColor a, QColor b) {
  double la = Luminance(a), lb = Luminance(b);
  // The WCAG contrast ratio, 1 for equal colours up to 21 for black on white; the text checks
  // require at least 4.5.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Mean absolute difference of all channels, alpha included, of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      // b is read at a's coordinates, so both pictures have to have the same size. The result runs
      // from 0 to 255 per channel.
      QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) +
             std::abs(p.alpha() - q.alpha());
    }
  return sum / (4.0 * a.width() * a.height());
}

// The panel paints its background from the skin starting at this pixel.
constexpr int kPanelSourceX = 7;
constexpr int kPanelSourceY = 25;
constexpr int kPanelWidth = 461;
constexpr int kPanelHeight = 167;

// Converts panel coordinates to skin coordinates: panel (0, 0) is skin pixel (7, 25).
QColor PanelPixel(const QImage& skin, int x, int y) { return skin.pixelColor(kPanelSourceX + x, kPanelSourceY + y); }

// Every pixel of the panel's rectangle (panel coordinates) has this one colour.
void ExpectUniform(const QImage& skin, QRect area, const char* what) {
  // Everything is compared with the area's top-left pixel; ASSERT_EQ returns from this function at
  // the first pixel that differs, reporting only that one.
  QColor first = PanelPixel(skin, area.left(), area.top());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      ASSERT_EQ(PanelPixel(skin, x, y), first) << what << " at panel (" << x << ", " << y << ")";
}

// Every pixel of the area, not just an average, must reach a 4.5 contrast with the text colour,
// and the first failure ends the check.
void ExpectTextReadable(const QImage& skin, QRect area, QColor text, const char* what) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      ASSERT_GE(Contrast(PanelPixel(skin, x, y), text), 4.5) << what << " at panel (" << x << ", " << y << ")";
}

// Also requires an alpha channel on every picture but the two borders, and an SVG beside each of
// the five icon numbers.
TEST(SkinFiles, EveryPictureIsInstalledAtItsSize) {
  std::vector<SkinFile> files = ExpectedSkins();
  std::vector<SkinFile> icons = ExpectedIcons();
  files.insert(files.end(), icons.begin(), icons.end());
  for (const SkinFile& file : files) {
    QImage image(QString::fromStdString((kSkinFolder / file.name).string()));
    ASSERT_FALSE(image.isNull()) << file.name << " is missing or unreadable in " << kSkinFolder;
    EXPECT_EQ(image.width(), file.width) << file.name;
    EXPECT_EQ(image.height(), file.height) << file.name;
    // The edge previews are opaque pages, drawn stretched; everything else is shaped by its alpha.
    if (file.name.find("border") == std::string::npos) {
      EXPECT_TRUE(image.hasAlphaChannel()) << file.name;
    }
  }
  for (const char* number : {"128", "129", "184", "192", "222"})
    EXPECT_TRUE(std::filesystem::is_regular_file(kSkinFolder / "icons" / (std::string(number) + ".svg"))) << number;
}

// The rounded region leaves 13 columns at each side, so x runs from 13 to 447.
TEST(SkinFiles, PanelBackgroundIsOpaqueUnderThePanelAndClearAboveIt) {
  QImage skin = LoadSkin("Event Panel_474x200.png");
  ASSERT_FALSE(skin.isNull());
  // The rounded corners of the panel's region leave 13 pixels at each corner to the host.
  for (int y = 0; y < kPanelHeight; ++y)
    for (int x = 13; x < kPanelWidth - 13; ++x)
      ASSERT_EQ(PanelPixel(skin, x, y).alpha(), 255) << "panel (" << x << ", " << y << ")";
  // The hover picture rises 24 pixels over the panel's top edge: nothing may be drawn there
  // but the faint start of the shadow.
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < skin.width(); ++x) ASSERT_EQ(skin.pixelColor(x, y).alpha(), 0) << "(" << x << ", " << y << ")";
  // The skin's two bottom corners must also be fully transparent.
  EXPECT_EQ(skin.pixelColor(0, 199).alpha(), 0);
  EXPECT_EQ(skin.pixelColor(473, 199).alpha(), 0);
}

TEST(SkinFiles, PanelBackgroundLeavesRoomForItsControls) {
  QImage skin = LoadSkin("Event Panel_474x200.png");
  ASSERT_FALSE(skin.isNull());
  const QColor white(255, 255, 255), black(0, 0, 0);
  ExpectTextReadable(skin, QRect(43, 5, 150, 16), white, "title");
  ExpectUniform(skin, QRect(15, 4, 18, 18), "behind the mark");
  // From x 410, 35 columns cover the 15-pixel settings button and the exit button at 430.
  ExpectUniform(skin, QRect(kPanelWidth - 51, 5, 35, 15), "behind settings and exit");
  ExpectTextReadable(skin, QRect(15, 37, 140, 16), black, "model label");
  for (int i = 0; i < 4; ++i) {
    // One 59 x 58 area per job button at x 38, 148, 258 and 368.
    ExpectUniform(skin, QRect(38 + 110 * i, 77, 59, 58), "behind a job button");
    ExpectTextReadable(skin, QRect(38 + 110 * i, 135, 58, 16), black, "job label");
  }
  // This label spans x 38 to 425 and y 97 to 112, across the area of the job buttons, so black
  // text has to be readable there too.
  ExpectTextReadable(skin, QRect(38, 97, 388, 16), black, "model failure label");
}

TEST(SkinFiles, WidePanelBackgroundIsOpaqueUnderThePanel) {
  QImage skin = LoadSkin("Event Panel_774x226.png");
  ASSERT_FALSE(skin.isNull());
  // Here the panel is 762 x 192 at skin offset (6, 25), so PanelPixel's offset of 7 is not used.
  for (int y = 0; y < 192; ++y)
    for (int x = 13; x < 762 - 13; ++x)
      ASSERT_EQ(skin.pixelColor(6 + x, 25 + y).alpha(), 255) << "panel (" << x << ", " << y << ")";
  EXPECT_EQ(skin.pixelColor(0, 0).alpha(), 0);
}

// Each pair within a set is compared: three pairs in a set of three, six in the set of four lock
// pictures.
TEST(SkinFiles, ButtonStatesAreClearlyDifferent) {
  const std::vector<std::vector<std::string>> sets = {
      {"SCAN_Normal.png", "SCAN_Hover.png", "SCAN_Pressed.png"},
      {"PDF_Normal.png", "PDF_Hover.png", "PDF_Pressed.png"},
      {"EMAIL_Normal.png", "EMAIL_Hover.png", "EMAIL_Pressed.png"},
      {"PRINT_Normal.png", "PRINT_Hover.png", "PRINT_Pressed.png"},
      {"SCAN_34x34_Normal.png", "SCAN_34x34_Hover.png", "SCAN_34x34_Selected.png"},
      {"PDF_34x34_Normal.png", "PDF_34x34_Hover.png", "PDF_34x34_Selected.png"},
      {"EMAIL_34x34_Normal.png", "EMAIL_34x34_Hover.png", "EMAIL_34x34_Selected.png"},
      {"PRINT_34x34_Normal.png", "PRINT_34x34_Hover.png", "PRINT_34x34_Selected.png"},
      {"Exit_Normal_15x15.png", "Exit_Hover_15x15.png", "Exit_Pressed_15x15.png"},
      {"Settings_Normal_15x15.png", "Settings_Hover_15x15.png", "Settings_Pressed_15x15.png"},
      {"Button_Normal_130x20.png", "Button_Hover_130x20.png", "Button_Pressed_130x20.png"},
      {"Lock.png", "Unlock.png", "Lock gray out.png", "Unlock gray out.png"},
      {"white border.png", "black border.png"},
      {"icons/128.png", "icons/184.png"},
  };
  for (const auto& set : sets)
    for (size_t i = 0; i < set.size(); ++i)
      for (size_t j = i + 1; j < set.size(); ++j) {
        QImage a = LoadSkin(set[i]), b = LoadSkin(set[j]);
        // ASSERT ends the whole test at the first missing picture, before any later pair is
        // compared.
        ASSERT_FALSE(a.isNull() || b.isNull()) << set[i] << ", " << set[j];
        EXPECT_GT(MeanDifference(a, b), 4.0) << set[i] << " and " << set[j] << " look alike";
      }
}

}  // namespace
