#pragma once
#include "CString.h"
struct CText {};
