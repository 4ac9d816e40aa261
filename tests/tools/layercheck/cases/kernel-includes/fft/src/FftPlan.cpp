#include "FftPlan.h"
#include "CString.h"
#include "CAudio.h"
