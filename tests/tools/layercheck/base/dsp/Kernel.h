#pragma once
inline float kernel(float x) { return x; }
