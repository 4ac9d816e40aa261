#pragma once

// Stand-in for the CoreGraphics event calls that read the pointer position: a new event
// carries the pointer location in global screen points (origin at the top left of the
// main display). There is no system pointer here, so the location is kept in memory and
// set by whoever plays the system (tests, the window layer's stand-in).

#include "CFBase.h"

typedef double CGFloat;

struct CGPoint {
  CGFloat x;
  CGFloat y;
};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) {
  return CGPoint{x, y};
}

typedef const struct CGEventSourceImpl* CGEventSourceRef;
// An event object; released with CFRelease.
typedef struct CGEventImpl* CGEventRef;

// A new event with the current pointer location (source may be null).
CGEventRef CGEventCreate(CGEventSourceRef source);
CGPoint CGEventGetLocation(CGEventRef event);

// Stand-in only: the location that new events report.
void CGEventStandInSetPointerLocation(CGPoint location);
