#include "output/image/JpegCodec.h"

namespace {

[[noreturn]] void JumpOnError(j_common_ptr info) {
  auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
  std::longjmp(trap->jump, 1);
}

// Warnings (a truncated file, extraneous bytes) go nowhere: the caller sees the data it got.
void Silence(j_common_ptr, int) {}

}  // namespace

jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap) {
  jpeg_error_mgr* mgr = jpeg_std_error(&trap.mgr);
  mgr->error_exit = JumpOnError;
  mgr->emit_message = Silence;
  return mgr;
}
