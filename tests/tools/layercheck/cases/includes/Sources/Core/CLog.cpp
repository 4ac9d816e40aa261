#include "CText.h"
#include "CString.h"
