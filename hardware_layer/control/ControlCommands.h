// The commands of the control channel and what each does to the device.
#pragma once

#include "control/ControlServer.h"

namespace fenrowe {

class ScannerDevice;

class ControlCommands {
 public:
  static ControlServer::Handler Handler(ScannerDevice& device);

 private:
  static control_protocol::Reply Run(ScannerDevice& device, const control_protocol::Request& request);
};

}  // namespace fenrowe
