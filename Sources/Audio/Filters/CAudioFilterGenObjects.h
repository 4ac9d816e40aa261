#pragma once

// The shared-data objects of the filter generators ("audio:fltgen-*" type ids): each
// wraps one generator core, reads its attributes when it is initialised and hands the
// core to the filter modules. Arrays ("audio:fltgen-array") pick a generator by index
// from their items; serial generators chain the generators of their items.

#include <cstdint>

#include "CArray.h"
#include "CAudioFilterFIRLPGen.h"
#include "CAudioFilterGen.h"
#include "CAudioFilterGenArray.h"
#include "CAudioFilterHBFGen.h"
#include "CAudioFilterLPHP1Gen.h"
#include "CAudioFilterMagnusGen.h"
#include "CAudioFilterRBJGen.h"
#include "CAudioFilterSerialGen.h"
#include "CObject.h"

namespace zun {

// Base of every generator object: the core the modules call.
class CAudioFilterGenObject : public CObject {
public:
  virtual const CAudioFilterGen* generator() const = 0;
};

// A generator object over a core that reads no attributes.
template <typename Core>
class CAudioFilterGenPlainObject final : public CAudioFilterGenObject {
public:
  static CObject* create() { return poolNew<CAudioFilterGenPlainObject<Core>>(); }
  const CAudioFilterGen* generator() const override { return &m_core; }

private:
  Core m_core;
};

using CAudioFilterBypassGenObject = CAudioFilterGenPlainObject<CAudioFilterBypassGen>;
using CAudioFilterFIRLPGenObject = CAudioFilterGenPlainObject<CAudioFilterFIRLPGen>;

// "audio:fltgen-hbf": "a", "b" and "latency" (whole samples of delay it reports).
class CAudioFilterHBFGenObject final : public CAudioFilterGenObject {
public:
  static CObject* create();
  CError* init() override;
  const CAudioFilterGen* generator() const override { return &m_core; }

private:
  CAudioFilterHBFGen m_core;
};

// "audio:fltgen-rbj": "type", "is-q", "is-type2", "is-inverted", "is-gain-q".
class CAudioFilterRBJGenObject final : public CAudioFilterGenObject {
public:
  static CObject* create();
  CError* init() override;
  const CAudioFilterGen* generator() const override { return &m_core; }

private:
  CAudioFilterRBJGen m_core;
};

// "audio:fltgen-magnus": "type".
class CAudioFilterMagnusGenObject final : public CAudioFilterGenObject {
public:
  static CObject* create();
  CError* init() override;
  const CAudioFilterGen* generator() const override { return &m_core; }

private:
  CAudioFilterMagnusGen m_core;
};

// "audio:fltgen-lphp1": "type".
class CAudioFilterLPHP1GenObject final : public CAudioFilterGenObject {
public:
  static CObject* create();
  CError* init() override;
  const CAudioFilterGen* generator() const override { return &m_core; }

private:
  CAudioFilterLPHP1Gen m_core;
};

// "audio:fltgen-serial-item": "fltgen", "adjust", "adjust-pow".
class CAudioFilterSerialGenItemObject final : public CObject {
public:
  static CObject* create();
  CError* init() override;
  const CAudioFilterSerialGenItem& item() const { return m_item; }

private:
  CAudioFilterSerialGenItem m_item;
};

// "audio:fltgen-serial": its serial-item children, in order.
class CAudioFilterSerialGenObject final : public CAudioFilterGenObject {
public:
  static CObject* create();
  CError* initChilds() override;
  const CAudioFilterGen* generator() const override { return &m_core; }

private:
  CAudioFilterSerialGen m_core;
};

// "audio:fltgen-array-item": "fltgen", "index".
class CAudioFilterGenArrayItem final : public CObject {
public:
  static CObject* create();
  CError* init() override;
  const CAudioFilterGen* generator() const { return m_gen; }
  int32_t index() const { return m_index; }

private:
  const CAudioFilterGen* m_gen = nullptr;
  int32_t m_index = 0;
};

// "audio:fltgen-array": its array-item children by index (a later item wins).
class CAudioFilterGenArrayObject final : public CObject {
public:
  static CObject* create();
  CError* initChilds() override;
  const CAudioFilterGenArray& array() const { return m_array; }

private:
  CAudioFilterGenArray m_array;
};

}  // namespace zun
