#include "app/core/CCfgFormatCaptions.h"

#include "AppFolders.h"
#include "CCfgObject.h"
#include "UIItemCfg.h"

namespace {

constexpr int kFirstCaptionSlot = kSlotFormatJpg;
constexpr int kLastCaptionSlot = kSlotCompressionJpeg;

}  // namespace

std::u16string CCfgFormatCaptions::CurrentCaption(int slot) const { return CCfgObject::GetInstance()->GetUIText(slot); }

std::vector<std::u16string> CCfgFormatCaptions::ShippedCaptions(int slot) const {
  std::call_once(m_loadOnce, [this] { LoadShippedCaptions(); });
  const auto found = m_shipped.find(slot);
  return found != m_shipped.end() ? found->second : std::vector<std::u16string>{};
}

// Each language's table is filled into a scratch table whose texts are freed at once; only the
// captions of the format and compression slots are kept. An empty caption never matches a
// stored format, so it is not kept.
void CCfgFormatCaptions::LoadShippedCaptions() const {
  const std::string folder = GetBrastelFolderA();
  const std::string itemList = folder + "ScannerBrastel.xml";
  for (const int langId : g_nLanguageIds) {
    UIItemCfg table[UI_ITEM_SLOT_COUNT] = {};
    const int result = CCfgObject::GetInstance()->GetScannerBrastel(langId, folder.c_str(), table, itemList.c_str());
    for (int slot = kFirstCaptionSlot; result == 0 && slot <= kLastCaptionSlot; ++slot)
      if (table[slot].szText != nullptr && table[slot].szText[0] != u'\0')
        m_shipped[slot].emplace_back(table[slot].szText);
    for (UIItemCfg& item : table) delete[] item.szText;
  }
}
