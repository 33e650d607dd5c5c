#include "ZvScan_HLDHelper.h"

#include <type_traits>

#include "ResultCodes.h"

namespace {
// What a wrapper gives when the library or its function is missing: CFG_ERR_NO_PROC, or no
// pointer for GetLogCB and GetBuilderCfgValue.
template <typename Result>
Result Missing() {
  if constexpr (std::is_pointer_v<Result>) {
    return nullptr;
  } else {
    return CFG_ERR_NO_PROC;
  }
}
}  // namespace

// ", a, b" for the arguments (a, b); nothing for ().
#define FENROWE_AFTER_COMMA(...) __VA_OPT__(, ) __VA_ARGS__
#define FENROWE_FUNCTION(result, name, parameters, arguments)                                           \
  result ZvScan_HLDHelper::name parameters {                                                            \
    return m_DllLoader.Call<decltype(&::name)>(#name, Missing<result>() FENROWE_AFTER_COMMA arguments); \
  }
#include "Fenrowe.inc"
#undef FENROWE_FUNCTION
#undef FENROWE_AFTER_COMMA
