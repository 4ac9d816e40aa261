#pragma once

// Chains other generators: each item appends its generator's stages with the module's
// values adjusted by position, value[k] ^ power[k] * factor[k].

#include "CAudioFilterGen.h"

namespace zun {

class CAudioFilterSerialGenItem {
public:
  explicit CAudioFilterSerialGenItem(const CAudioFilterGen* gen = nullptr) : m_gen(gen) {}

  void setGenerator(const CAudioFilterGen* gen) { m_gen = gen; }
  // Comma-separated factors and powers; a piece that is not a number gives 1.0, an
  // empty text an empty list.
  void setAdjust(const CString& text);
  void setAdjustPow(const CString& text);

  const CAudioFilterGen* generator() const { return m_gen; }
  const CArray<double, 8>& adjust() const { return m_adjust; }
  const CArray<double, 8>& adjustPow() const { return m_adjustPow; }

private:
  const CAudioFilterGen* m_gen;
  CArray<double, 8> m_adjust;
  CArray<double, 8> m_adjustPow;
};

class CAudioFilterSerialGen final : public CAudioFilterGen {
public:
  // Items run in the order they were added; the serial generator does not own them.
  void addItem(const CAudioFilterSerialGenItem* item) { m_items.add(item); }
  int32_t itemCount() const { return m_items.count(); }

  void appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                    CDCDAWContext* context, double sampleRate) const override;

private:
  CArray<const CAudioFilterSerialGenItem*> m_items;
};

}  // namespace zun
