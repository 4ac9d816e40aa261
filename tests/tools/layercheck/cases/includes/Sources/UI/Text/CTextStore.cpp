#include "CText.h"
#include "CTextStore.h"
