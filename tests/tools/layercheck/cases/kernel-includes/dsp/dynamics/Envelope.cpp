#include "Kernel.h"
#include "CView.h"
#include "CVizRecord.h"
#include "CString.h"
