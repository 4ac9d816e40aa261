#pragma once
#include "Kernel.h"
