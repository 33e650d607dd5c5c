/*
 * Tests the two caption loaders: GetScannerBrastel fills the UI item slots and GetScannerErrorCfg
 * fills the error messages. Each reads an XML list whose element text names a key, and a language
 * ini file, <tag>.ini in the given folder, that maps keys to captions. The language number picks
 * the file, with en-us.ini as the fallback. Table owns a fixed array of entries and frees every
 * caption the library handed out, but not the placeholders it made itself, so tests can refill,
 * take or release captions between loads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "BrastelLibrary.h"
#include "ResultCodes.h"
#include "TempDir.h"

namespace {

// The UI item list of count items keyed "Item<i>", plus extra attributes per item.
std::string ItemListXml(int count, const std::vector<std::pair<int, std::string>>& attributes = {}) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Items>\n";
  for (int i = 0; i < count; ++i) {
    std::string extra;
    // When several attributes name the same item, the last one wins.
    for (const auto& [item, text] : attributes) {
      if (item == i) extra = " " + text;
    }
    xml += "    <i" + extra + ">Item" + std::to_string(i) + "</i>\n";
  }
  return xml + "</Items>\n";
}

std::string LanguageIni(const std::string& tag, int count) {
  std::string ini = "[ROOT]\n";
  // Each line is Item<i>=<tag> <i>, which Caption rebuilds as the expected text.
  for (int i = 0; i < count; ++i) ini += "Item" + std::to_string(i) + "=" + tag + " " + std::to_string(i) + "\n";
  return ini;
}

std::u16string Caption(const std::string& tag, int item) {
  std::string text = tag + " " + std::to_string(item);
  return std::u16string(text.begin(), text.end());
}

// A table the test owns, freeing every caption the library put in it.
template <typename Entry, int Count, char16_t* Entry::*Text>
class Table {
 public:
  Table() { std::fill(std::begin(entries_), std::end(entries_), Entry{}); }
  ~Table() { Release(); }
  Entry* data() { return entries_; }
  Entry& operator[](int i) { return entries_[i]; }
  // Takes the captions out of the table: they stay valid, now owned by the caller.
  std::vector<std::unique_ptr<char16_t[]>> Take() {
    std::vector<std::unique_ptr<char16_t[]>> texts;
    // exchange leaves null behind, so Release never frees a caption that the returned vector now
    // owns.
    for (Entry& e : entries_) texts.emplace_back(std::exchange(e.*Text, nullptr));
    return texts;
  }
  // Puts owned placeholder captions in every entry (as an earlier call would have left).
  void FillWithPlaceholders() {
    // Entry's first two members take 7 and its third the text pointer, so slots get nShow 7 and
    // messages nErrorCode 7; placeholders pile up in owned_ until the table is destroyed.
    for (Entry& e : entries_) {
      owned_.emplace_back(new char16_t[2]{u'x', u'\0'});
      e = Entry{7, 7, owned_.back().get()};
    }
  }
  void Release() {
    for (Entry& e : entries_) {
      // Placeholders belong to owned_ and are skipped; every other caption came from the library
      // and is freed with delete[].
      if (std::none_of(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == e.*Text; }))
        delete[](e.*Text);
      e.*Text = nullptr;
    }
  }

 private:
  Entry entries_[Count];
  std::vector<std::unique_ptr<char16_t[]>> owned_;
};

using Slots = Table<UIItemCfg, UI_ITEM_SLOT_COUNT, &UIItemCfg::szText>;
using Messages = Table<ErrorInfo, ERRORINFO_COUNT, &ErrorInfo::szMessage>;

bool AllZero(const UIItemCfg* slots, int count) {
  // True when no slot has a flag or a caption, the state a cleared table must show.
  return std::all_of(slots, slots + count, [](const UIItemCfg& s) { return !s.nShow && !s.nEnable && !s.szText; });
}

class TextTables : public ::testing::Test {
 protected:
  int LoadItems(int language, const std::string& list) {
    return lib_.GetScannerBrastel(language, folder_.c_str(), slots_.data(), list.c_str());
  }
  int LoadMessages(int language, const std::string& list) {
    return lib_.GetScannerErrorCfg(language, folder_.c_str(), messages_.data(), list.c_str());
  }

  const BrastelLibrary& lib_ = BrastelLibrary::Get();
  TempDir dir_;
  std::string folder_ = dir_.path().string();
  // Written in the constructor, after dir_ exists; 265 items is the count the loader accepts,
  // since 264 and 266 fail.
  std::string items_ = dir_.Write("ScannerBrastel.xml", ItemListXml(265));
  Slots slots_;
  Messages messages_;
};

TEST_F(TextTables, ItemsLandInTheirSlots) {
  dir_.Write("en-us.ini", LanguageIni("en", 265));
  ASSERT_EQ(LoadItems(1033, items_), result::kOk);
  // Items below 123 keep their index; the listed pairs check item 123 at slot 124 and 208 at 209,
  // 209 and 212 at 262 and 265, and 213 and 264 at 210 and 261.
  const std::pair<int, int> itemToSlot[] = {{0, 0},     {122, 122}, {123, 124}, {208, 209},
                                            {209, 262}, {212, 265}, {213, 210}, {264, 261}};
  for (const auto& [item, slot] : itemToSlot) {
    ASSERT_NE(slots_[slot].szText, nullptr) << slot;
    EXPECT_EQ(std::u16string(slots_[slot].szText), Caption("en", item)) << "item " << item;
    EXPECT_EQ(slots_[slot].nShow, 1);
    EXPECT_EQ(slots_[slot].nEnable, 1);
  }
  // Slot 123 is the only one left with no caption and both flags zero.
  EXPECT_TRUE(AllZero(&slots_[123], 1));
  for (int slot = 0; slot < UI_ITEM_SLOT_COUNT; ++slot) {
    if (slot != 123) {
      EXPECT_NE(slots_[slot].szText, nullptr) << slot;
    }
  }
}

TEST_F(TextTables, ItemAttributesAndCaptionsWithoutKeys) {
  dir_.Write("en-us.ini", LanguageIni("en", 265) + "Escaped=one\\ntwo\\rthree c:\\dir\n");
  // Item 1 is hidden but still captioned; item 2's enable value " -4x" reads as -4, and its
  // unreadable show value leaves 1.
  std::string xml = ItemListXml(265, {{1, "show=\"0\""}, {2, "enable=\" -4x\" show=\"abc\""}});
  // Replacing the 7 characters of ">Item3<" removes the key.
  xml.replace(xml.find(">Item3<"), 7, "><");         // no key at all
  xml.replace(xml.find(">Item4<"), 7, ">Missing<");  // a key the language lacks
  xml.replace(xml.find(">Item5<"), 7, ">Escaped<");
  ASSERT_EQ(LoadItems(1033, dir_.Write("list.xml", xml)), result::kOk);
  EXPECT_EQ(slots_[1].nShow, 0);
  EXPECT_EQ(std::u16string(slots_[1].szText), Caption("en", 1));
  EXPECT_EQ(slots_[2].nShow, 1);
  EXPECT_EQ(slots_[2].nEnable, -4);
  EXPECT_EQ(std::u16string(slots_[3].szText), u"");
  EXPECT_EQ(std::u16string(slots_[4].szText), u"");
  // The ini's \n and \r become real line breaks, while any other backslash stays as written.
  EXPECT_EQ(std::u16string(slots_[5].szText), u"one\ntwo\rthree c:\\dir");
}

TEST_F(TextTables, ValuesAreCutAt510Bytes) {
  dir_.Write("en-us.ini", "[ROOT]\nItem0=" + std::string(600, 'v') + "\nItem1=" + std::string(509, 'w') + "\xC3\xA9\n");
  ASSERT_EQ(LoadItems(1033, items_), result::kOk);
  // 600 bytes are cut to 510. In the second value the two-byte character starts at byte 509 and
  // its second byte falls past the 510 kept, so the lone lead byte becomes U+FFFD.
  EXPECT_EQ(std::u16string(slots_[0].szText), std::u16string(510, u'v'));
  EXPECT_EQ(std::u16string(slots_[1].szText), std::u16string(509, u'w') + u"\uFFFD");
}

TEST_F(TextTables, ListFailuresClearEverySlot) {
  dir_.Write("en-us.ini", LanguageIni("en", 265));
  const std::pair<std::string, int> cases[] = {
      {ItemListXml(264), result::kCfgWrongCount},
      {ItemListXml(266), result::kCfgWrongCount},
      {"<Items><i>", result::kCfgNotParsed},
      {"<?xml version=\"1.0\" ?>", result::kCfgNoRoot},
  };
  for (const auto& [content, code] : cases) {
    // Placeholders before each load show that a failure clears every slot, not only those it would
    // have filled.
    slots_.FillWithPlaceholders();
    EXPECT_EQ(LoadItems(1033, dir_.Write("bad.xml", content)), code);
    EXPECT_TRUE(AllZero(slots_.data(), UI_ITEM_SLOT_COUNT));
  }
  slots_.FillWithPlaceholders();
  EXPECT_EQ(LoadItems(1033, dir_.File("absent.xml")), result::kCfgNotParsed);
  EXPECT_TRUE(AllZero(slots_.data(), UI_ITEM_SLOT_COUNT));
}

TEST_F(TextTables, LanguageFileChoiceAndFallback) {
  dir_.Write("en-us.ini", LanguageIni("en", 265));
  dir_.Write("pt-pt.ini", LanguageIni("pt", 265));
  dir_.Write("de-de.ini", LanguageIni("de", 265));
  // 2070 and 1031 find pt-pt.ini and de-de.ini; 1034 and 2052 have no file here and, like 1033,
  // use en-us.ini.
  const std::pair<int, std::string> cases[] = {{2070, "pt"}, {1031, "de"}, {1034, "en"}, {2052, "en"}, {1033, "en"}};
  for (const auto& [language, tag] : cases) {
    ASSERT_EQ(LoadItems(language, items_), result::kOk) << language;
    EXPECT_EQ(std::u16string(slots_[7].szText), Caption(tag, 7)) << language;
    // Frees this load's captions before the next load puts new ones in.
    slots_.Release();
  }
  // A folder given with a trailing separator is the same folder; a backslash is part of a name.
  TempDir parent;
  const std::filesystem::path backslashed = parent.path() / "a\\b";
  std::filesystem::create_directory(backslashed);
  std::filesystem::copy(dir_.File("de-de.ini"), backslashed / "de-de.ini");
  // LoadItems reads folder_, so reassigning it changes the folder the next load uses.
  for (const std::string& folder : {folder_ + "/", backslashed.string(), backslashed.string() + "/"}) {
    folder_ = folder;
    ASSERT_EQ(LoadItems(1031, items_), result::kOk) << folder;
    EXPECT_EQ(std::u16string(slots_[7].szText), Caption("de", 7));
    slots_.Release();
  }
}

TEST_F(TextTables, NoLanguageFileLeavesTheTablesAlone) {
  dir_.Write("de-de.ini", LanguageIni("de", 265));  // no en-us.ini to fall back on
  slots_.FillWithPlaceholders();
  messages_.FillWithPlaceholders();
  // Neither the chosen file nor en-us.ini exists, so both loaders give up and leave their tables
  // untouched.
  EXPECT_EQ(LoadItems(1036, items_), result::kCfgNoLanguageFile);
  EXPECT_EQ(LoadMessages(1036, items_), result::kCfgNoLanguageFile);
  EXPECT_EQ(slots_[0].nShow, 7);
  EXPECT_EQ(std::u16string(slots_[0].szText), u"x");
  EXPECT_EQ(messages_[0].nErrorCode, 7);
  // An empty or null folder gives the same code.
  EXPECT_EQ(lib_.GetScannerBrastel(1031, "", slots_.data(), items_.c_str()), result::kCfgNoLanguageFile);
  EXPECT_EQ(lib_.GetScannerBrastel(1031, nullptr, slots_.data(), items_.c_str()), result::kCfgNoLanguageFile);
}

TEST_F(TextTables, ASecondLanguageGivesNewCaptions) {
  dir_.Write("en-us.ini", LanguageIni("en", 265));
  dir_.Write("de-de.ini", LanguageIni("de", 265));
  ASSERT_EQ(LoadItems(1033, items_), result::kOk);
  // Taking the English captions keeps them alive across the next load, which hands out new German
  // ones.
  auto english = slots_.Take();
  ASSERT_EQ(LoadItems(1031, items_), result::kOk);
  EXPECT_EQ(std::u16string(english[9].get()), Caption("en", 9));
  EXPECT_EQ(std::u16string(slots_[9].szText), Caption("de", 9));
}

TEST_F(TextTables, MessagesFillFromTheFirstEntry) {
  dir_.Write("en-us.ini", "[ROOT]\nJam=Paper jam\nCover=Cover open\nDone=Done\n");
  std::string list = dir_.Write("ErrorInfo.xml",
                                "<Errors>\n"
                                "  <e code=\"113\" show=\"1\">Jam</e>\n"
                                "  <e only=\"114\">Skipped</e>\n"
                                "  <e a=\"12abc\" b=\"0\">Cover</e>\n"
                                "  <e x=\" 206\" y=\"1\" z=\"9\">Done</e>\n"
                                "  <e x=\"5\" y=\"1\"/>\n"
                                "</Errors>\n");
  // Placeholders show that entries past the last message are cleared.
  messages_.FillWithPlaceholders();
  ASSERT_EQ(LoadMessages(1033, list), result::kOk);
  // Attributes are read by position, the first as code and the second as show, whatever their
  // names. "12abc" gives 12, " 206" gives 206 and a third attribute is ignored. An entry with one
  // attribute is skipped without leaving a gap, and an element with no text gets an empty message.
  const std::tuple<int, int, std::u16string> expected[] = {
      {113, 1, u"Paper jam"}, {12, 0, u"Cover open"}, {206, 1, u"Done"}, {5, 1, u""}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(messages_[i].nErrorCode, std::get<0>(expected[i]));
    EXPECT_EQ(messages_[i].bShow, std::get<1>(expected[i]));
    ASSERT_NE(messages_[i].szMessage, nullptr);
    EXPECT_EQ(std::u16string(messages_[i].szMessage), std::get<2>(expected[i]));
  }
  for (int i = 4; i < ERRORINFO_COUNT; ++i) {
    EXPECT_TRUE(!messages_[i].nErrorCode && !messages_[i].bShow && !messages_[i].szMessage) << i;
  }
}

TEST_F(TextTables, MessageListFailuresAndOverlongLists) {
  dir_.Write("en-us.ini", "[ROOT]\nM=message\n");
  std::string longList = "<Errors>\n";
  // Codes run from 1 to 200, so the last kept entry, index ERRORINFO_COUNT - 1, holds code
  // ERRORINFO_COUNT and the rest of the list is dropped.
  for (int i = 0; i < 200; ++i) longList += "<e c=\"" + std::to_string(i + 1) + "\" s=\"1\">M</e>\n";
  ASSERT_EQ(LoadMessages(1033, dir_.Write("long.xml", longList + "</Errors>\n")), result::kOk);
  EXPECT_EQ(messages_[ERRORINFO_COUNT - 1].nErrorCode, ERRORINFO_COUNT);
  EXPECT_EQ(std::u16string(messages_[ERRORINFO_COUNT - 1].szMessage), u"message");
  messages_.Release();

  const std::pair<std::string, int> cases[] = {{"<Errors>", result::kCfgNotParsed},
                                               {"<!-- none -->", result::kCfgNoRoot}};
  for (const auto& [content, code] : cases) {
    messages_.FillWithPlaceholders();
    EXPECT_EQ(LoadMessages(1033, dir_.Write("bad.xml", content)), code);
    // A failed message load clears every entry, placeholders included.
    EXPECT_TRUE(std::all_of(messages_.data(), messages_.data() + ERRORINFO_COUNT,
                            [](const ErrorInfo& e) { return !e.nErrorCode && !e.bShow && !e.szMessage; }));
  }
}

}  // namespace
