/*
 * Forwards each output-step request for a templated file name or a mail to the bound hardware
 * layer helper and returns its result unchanged.
 */
#include "app/core/CHardwareLayerPort.h"

int CHardwareLayerPort::BuildFileNameByTemplate(const char16_t* templ, int* serial, char16_t* name,
                                                unsigned char flag) {
  return m_hld.BuildFileNameByTemplate(templ, serial, name, flag);
}

int CHardwareLayerPort::SendEmail(const char16_t* address, const char16_t* files) {
  return m_hld.SendEmail(address, files);
}
