#include "platform/locale_charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

bool NamesUtf8(std::string_view name) {
  for (const std::string_view form : {"UTF-8", "utf-8", "UTF8", "utf8"}) {
    if (name.find(form) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool LocaleTakesUtf8() {
  if (const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    const bool utf8 = NamesUtf8(nl_langinfo_l(CODESET, user));
    freelocale(user);
    return utf8;
  }
  // A locale that is not installed: its name still tells what the terminal was set up for.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return NamesUtf8(value);
  }
  return false;
}

}  // namespace platform
