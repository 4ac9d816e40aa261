#pragma once

// Shared by the stand-ins: the text of a platform string as UTF-8.

#include <string>

#include "CFString.h"

// Empty for null or for text that is not valid UTF-16.
std::string cfStringToUtf8(CFStringRef str);
