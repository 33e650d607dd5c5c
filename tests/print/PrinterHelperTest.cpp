/*
 * Tests CPrinterHelper against a private CUPS scheduler: listing queues into a QComboBox, picking
 * the first printer, reporting CUPS errors through its message callback, saving a printer's
 * options as the user's defaults and listing papers and sizes. main starts a QApplication on the
 * offscreen platform, so the combo boxes work without a display.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "CPrinterHelper.h"
#include "PrivateCups.h"
#include "TestFolder.h"
#include "MissingTool.h"

namespace fs = std::filesystem;

namespace {

// CUPS takes queue names of up to 127 characters.
const std::string kLongName =
    "Printer_on_the_third_floor_beside_the_kitchen_with_the_very_long_queue_name_" + std::string(127 - 77, 'x');

class PrinterHelper : public testing::Test {
 protected:
  void SetUp() override {
    m_cups = std::make_unique<PrivateCups>(m_folder.Path());
    if (!m_cups->Started()) SKIP_WITHOUT_TOOL("no private CUPS scheduler: " << m_cups->Why());
  }

  CPrinterHelper Helper() {
    // Each error reaches m_errors as "caption | text", so tests can check both parts.
    return CPrinterHelper({}, [this](const QString& text, const QString& caption) {
      m_errors.push_back((caption + " | " + text).toStdString());
    });
  }

  TestFolder m_folder;
  std::unique_ptr<PrivateCups> m_cups;
  std::vector<std::string> m_errors;
};

std::vector<std::string> Items(const QComboBox& combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo.count(); ++i) items.push_back(combo.itemText(i).toStdString());
  return items;
}

// Queues appear in the reverse of CUPS order, which ignores letter case, and the stale item is
// cleared first; a null combo gives 0.
TEST_F(PrinterHelper, ListsThePrintersInTheComboInTheReverseOfCupsOrderWithNoneSelected) {
  for (const std::string& name : {std::string("charlie"), std::string("Alpha"), kLongName, std::string("bravo")})
    ASSERT_TRUE(m_cups->AddFileQueue(name)) << name;
  CPrinterHelper helper = Helper();
  QComboBox combo;
  combo.addItem("stale");

  EXPECT_EQ(helper.FillPrinterCombo(&combo), 4);
  EXPECT_EQ(Items(combo), (std::vector<std::string>{kLongName, "charlie", "bravo", "Alpha"}));
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_EQ(helper.FillPrinterCombo(&combo), 4) << "filling again never lists a name twice";
  EXPECT_EQ(combo.count(), 4);
  EXPECT_EQ(helper.FillPrinterCombo(nullptr), 0);
  EXPECT_EQ(helper.GetFirstPrinterName(), u"Alpha");
  EXPECT_TRUE(m_errors.empty());
}

TEST_F(PrinterHelper, AServerWithoutPrintersGivesAnEmptyListAndNoError) {
  CPrinterHelper helper = Helper();
  QComboBox combo;
  combo.addItem("stale");
  // With no printers, enumeration still succeeds with 1; only a failure to reach CUPS gives -1.
  EXPECT_EQ(helper.EnumPrinters2(), 1);
  EXPECT_EQ(helper.FillPrinterCombo(&combo), 0);
  EXPECT_EQ(combo.count(), 0);
  EXPECT_EQ(helper.GetFirstPrinterName(), u"");
  EXPECT_EQ(m_errors, std::vector<std::string>());
}

TEST_F(PrinterHelper, ShowsCupsOwnErrorWithItsCodeWhenCupsCannotBeAsked) {
  ASSERT_TRUE(m_cups->AddFileQueue("Alpha"));
  const std::string socket = m_cups->Socket().string();
  // Destroying PrivateCups stops the scheduler, while socket keeps its address so the client can
  // be pointed at a server that is no longer there.
  m_cups.reset();  // the scheduler is gone
  ::setenv("CUPS_SERVER", socket.c_str(), 1);
  // Resets the libcups server choice so the next request reads CUPS_SERVER and reaches the dead
  // socket.
  cupsSetServer(nullptr);
  CPrinterHelper helper = Helper();
  QComboBox combo;
  EXPECT_EQ(helper.EnumPrinters2(), -1);
  ASSERT_EQ(m_errors.size(), 1u);
  EXPECT_NE(m_errors[0].find("EnumPrinters failed: "), std::string::npos) << m_errors[0];
  // The error text must have its code filled in, with no "%d" left unformatted.
  EXPECT_EQ(m_errors[0].find("%d"), std::string::npos) << m_errors[0];
  EXPECT_EQ(helper.FillPrinterCombo(&combo), 0);
  EXPECT_EQ(helper.GetFirstPrinterName(), u"");
  ::unsetenv("CUPS_SERVER");
}

TEST_F(PrinterHelper, MakesTheRecordsOptionsTheUsersDefaultsOfThatPrinter) {
  ASSERT_TRUE(m_cups->AddFileQueue("Alpha"));
  ASSERT_TRUE(m_cups->AddFileQueue("Bravo"));
  // libcups takes the user's folder from HOME once for each thread: on a thread of its own it
  // writes into this test's home, whichever test of this process ran first.
  std::thread([this] {
    CPrinterHelper helper = Helper();
    PrinterInfo* info = helper.GetPrinterInfo(u"Bravo");
    // An ASSERT inside the lambda only returns from the thread's body; join still ends the test
    // normally.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, u"Bravo");
    EXPECT_EQ(info->deviceUri, "file://" + m_cups->OutputOf("Bravo").string());
    info->numOptions = cupsAddOption("media", "iso_a4_210x297mm", info->numOptions, &info->options);
    info->numOptions = cupsAddOption("sides", "two-sided-long-edge", info->numOptions, &info->options);
    // Saving should write a "Dest Bravo" line with the added options into ~/.cups/lpoptions, and
    // no line for Alpha.
    EXPECT_EQ(helper.SetPrinterDevMode(info), 1);
    // Releases the record from GetPrinterInfo together with the options added to it.
    CPrinterHelper::FreePrinterInfo(info);

    std::ifstream in(fs::path(std::getenv("HOME")) / ".cups" / "lpoptions");
    std::ostringstream written;
    written << in.rdbuf();
    EXPECT_NE(written.str().find("Dest Bravo "), std::string::npos) << written.str();
    EXPECT_NE(written.str().find("media=iso_a4_210x297mm"), std::string::npos) << written.str();
    EXPECT_NE(written.str().find("sides=two-sided-long-edge"), std::string::npos) << written.str();
    EXPECT_EQ(written.str().find("Alpha"), std::string::npos) << written.str();
    std::u16string paper;
    ASSERT_TRUE(helper.GetCurrentPaperName(u"Bravo", paper));
    // The saved media option is read back as the paper name "A4".
    EXPECT_EQ(paper, u"A4");

    PrinterInfo missing;
    missing.name = u"Nobody";
    EXPECT_EQ(helper.SetPrinterDevMode(&missing), 0);
    EXPECT_EQ(helper.GetPrinterInfo(u"Nobody"), nullptr);
  }).join();
}

TEST_F(PrinterHelper, ListsThePrintersPapersWithTheirSizes) {
  ASSERT_TRUE(m_cups->AddFileQueue("Alpha", "A4"));
  CPrinterHelper helper = Helper();
  QComboBox combo;
  helper.SetPrinterAndFillPapers(u"Alpha", &combo);
  ASSERT_EQ(Items(combo), (std::vector<std::string>{"A4", "Letter"}));
  EXPECT_EQ(combo.currentText().toStdString(), "A4");
  EXPECT_EQ(helper.GetPaperName(), u"A4");
  // CUPS gives the PPD's A4 as 20990 x 29704 hundredths of a millimetre.
  EXPECT_EQ(helper.GetPaperSizeMM(0), std::make_pair(209, 297));
  EXPECT_EQ(helper.GetPaperSizeDots(0), std::make_pair(2468, 3508));
  // An index past the two papers gives 0 x 0.
  EXPECT_EQ(helper.GetPaperSizeMM(2), std::make_pair(0, 0));
  EXPECT_EQ(helper.GetPaperNameById(u"Alpha", "na_letter_8.5x11in"), u"Letter");
  EXPECT_EQ(helper.GetPrinterPixelSize(u"Alpha"), std::make_pair(2329, 3208));
  EXPECT_EQ(helper.FillPaperCombo(u"Alpha", &combo), 2);

  // An unknown printer leaves exactly one error through the callback.
  helper.SetPrinterAndFillPapers(u"Nobody", &combo);
  EXPECT_EQ(m_errors.size(), 1u) << "an unknown printer is reported";
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is built so Qt picks the offscreen platform.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
