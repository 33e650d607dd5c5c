/*
 * Picks Qt's offscreen platform only when no display or platform variable holds a non-empty value.
 */
#include "DisplayChoice.h"

#include <cstdlib>

namespace {

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool ChooseHeadlessWithoutDisplay() {
  if (Named("QT_QPA_PLATFORM") || Named("DISPLAY") || Named("WAYLAND_DISPLAY")) return false;
  return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
}
