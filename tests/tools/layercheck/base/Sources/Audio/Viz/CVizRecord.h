#pragma once
#include "CAudio.h"
struct CVizRecord {};
