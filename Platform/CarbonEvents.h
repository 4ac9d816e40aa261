#pragma once

// Stand-in for the Carbon calls that read the keyboard modifiers and mouse buttons. The
// state is kept in memory and set by whoever plays the system (tests, the window layer's
// stand-in).

#include <cstdint>

typedef uint32_t UInt32;

// Bits of GetCurrentKeyModifiers.
enum : UInt32 {
  cmdKeyBit = 8,
  shiftKeyBit = 9,
  alphaLockBit = 10,
  optionKeyBit = 11,
  controlKeyBit = 12,
};

// The modifier keys held now (bits above).
UInt32 GetCurrentKeyModifiers();
// The mouse buttons held now: bit 0 the primary (left) button, bit 1 the secondary.
UInt32 GetCurrentButtonState();

// Stand-in only: the state the two calls report.
void CarbonStandInSetKeyModifiers(UInt32 modifiers);
void CarbonStandInSetButtonState(UInt32 buttons);
