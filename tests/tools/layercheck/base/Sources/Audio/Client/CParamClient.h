#pragma once
#include "CVizRecord.h"
struct CParamClient {};
