#include "CView.h"
#include "CParamClient.h"
#include "CAudio.h"
