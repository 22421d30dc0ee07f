// The character set the user's terminal takes, as the locale says: UTF-8, or something narrower
// (LANG=C), where only ASCII is safe to write.
#pragma once

namespace platform {

// Whether the character set of the user's locale (LC_ALL, LC_CTYPE, LANG) is UTF-8. The
// program's own locale is left as it is.
bool LocaleTakesUtf8();

}  // namespace platform
