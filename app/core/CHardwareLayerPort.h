// The output step's view of the hardware layer (its name templates and mail), answered by the
// program's binding of the hardware layer. Threads: as the binding's functions.
#pragma once

#include "ZvScan_HLDHelper.h"
#include "output/core/IHardwareLayer.h"

class CHardwareLayerPort : public IHardwareLayer {
 public:
  explicit CHardwareLayerPort(ZvScan_HLDHelper& hld) : m_hld(hld) {}

  int BuildFileNameByTemplate(const char16_t* templ, int* serial, char16_t* name, unsigned char flag) override;
  int SendEmail(const char16_t* address, const char16_t* files) override;

 private:
  ZvScan_HLDHelper& m_hld;
};
