#pragma once

// Stand-in for the uniform-type test of CoreServices. Only the text types are known:
// "public.utf8-plain-text", "public.utf16-plain-text" and
// "public.utf16-external-plain-text" conform to "public.plain-text", which conforms to
// "public.text", which conforms to "public.data"; every type conforms to itself.

#include "CFBase.h"
#include "CFString.h"

Boolean UTTypeConformsTo(CFStringRef inUTI, CFStringRef inConformsToUTI);
