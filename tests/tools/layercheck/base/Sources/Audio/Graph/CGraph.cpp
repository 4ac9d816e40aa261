#include "CAudio.h"
#include "Kernel.h"
