#pragma once
// The interpreter's own global functions (setInterval, clearInterval, isNaN, escape, unescape,
// Boolean, ASSetPropFlags): shared native values in the global object, also members of clips.

#include "ovo/QeStringC.h"

class OvoNativeFunction;

extern OvoNativeFunction* gpCBsetInterval;
extern OvoNativeFunction* gpCBclearInterval;
extern OvoNativeFunction* gpCBisNaN;
extern OvoNativeFunction* gpCBunescape;
extern OvoNativeFunction* gpCBescape;
extern OvoNativeFunction* gpCBboolean;
extern OvoNativeFunction* gpASSetPropFlags;

bool OvoGlobalFunctionsInitialize();  // false when the pool is out
void OvoGlobalFunctionsShutdown();

// Every byte but ASCII letters and digits as '%' and two upper-case hexadecimal digits.
void OvoEscape(const QeStringC& in, QeStringC& out);
// '+' is a space, "%xy" one byte; a '%' with fewer than two bytes after it is copied as it is.
void OvoUnEscape(const QeStringC& in, QeStringC& out);
