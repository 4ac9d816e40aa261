#include "CText.h"

#include "CView.h"
#include "CPlatformWindow.h"
