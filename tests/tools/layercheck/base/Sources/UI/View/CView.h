#pragma once
#include "CText.h"
#include "CPlatformWindow.h"
struct CView {};
