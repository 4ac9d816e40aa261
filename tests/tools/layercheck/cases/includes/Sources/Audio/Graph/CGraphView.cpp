#include "CAudio.h"
#include "CText.h"
