#include "CView.h"
#include "CTextStore.h"
