#pragma once

// The shape of a group of one-input modules run as one: the row of modules of one type from
// modules[0] that may join it, their inputs and fresh output blocks handed to a group kernel.

#include <type_traits>
#include <typeinfo>

#include "CAudioModule.h"

namespace zun {

// Takes up to Max modules of type Module from modules[0] (at most n) while each has the first
// one's frames, its input present and joins(module) holds, and hands the cores (core(module)),
// inputs and fresh outputs to group(cores, in, out, length, frames). A row of one, or a group
// kernel that refuses (returning false), runs each core's process(in, out, frames) instead.
// Returns how many modules ran.
template <typename Module, int32_t Max, typename CoreOf, typename Joins, typename Group>
int32_t processModuleRow(Module& first, CAudioModule* const* modules, int32_t n, CoreOf core,
                         Joins joins, Group group) {
  using Core = std::remove_reference_t<decltype(core(first))>;
  Module* row[Max];
  Core* cores[Max];
  const double* in[Max];
  double* out[Max];
  int32_t length = 0;
  for (; length < n && length < Max; ++length) {
    auto* m = dynamic_cast<Module*>(modules[length]);
    if (!m || m->frames != first.frames || !m->input(0) || !joins(*m)) break;
    row[length] = m;
  }
  if (length < 2) {
    first.process();
    return 1;
  }
  const int count = int(first.frames);
  for (int32_t k = 0; k < length; ++k) {
    cores[k] = &core(*row[k]);
    in[k] = row[k]->input(0);
    out[k] = row[k]->allocOutput(0);
  }
  if (!group(cores, in, out, int(length), count))
    for (int32_t k = 0; k < length; ++k) cores[k]->process(in[k], out[k], count);
  return length;
}

// m as Module, or null. For a final module type a compare of types, where a chain asks every
// block; otherwise a cast.
template <typename Module, typename M>
Module* moduleAs(M* m) {
  if constexpr (std::is_final_v<std::remove_const_t<Module>>)
    return m && typeid(*m) == typeid(Module) ? static_cast<Module*>(m) : nullptr;
  else
    return dynamic_cast<Module*>(m);
}

// Whether a lead's output block may reach a reader other than one next module: false only where
// one link holds it, every next module is a Module (final) and, over the blocks that
// reads(module, visit) visits for each, the block comes once.
template <typename Module, typename Reads>
bool readBeyondOne(const double* block, CAudioModule* const* next, int32_t m, Reads reads) {
  static_assert(std::is_final_v<std::remove_const_t<Module>>);
  if (audioBufferHeader(block)->useCount != 1) return true;
  int32_t readers = 0;
  for (int32_t k = 0; k < m; ++k) {
    const auto* module = moduleAs<const Module>(next[k]);
    if (!module) return true;
    reads(*module, [&](const double* r) { readers += r == block ? 1 : 0; });
  }
  return readers != 1;
}

// The leads of a chain (CAudioModule::leadChain): when each of the n modules is a Module for
// which leads(module) holds, makes their output blocks and returns true; else false, with
// nothing made.
template <typename Module, typename Leads>
bool leadModuleRow(CAudioModule* const* modules, int32_t n, Leads leads) {
  for (int32_t k = 0; k < n; ++k) {
    const auto* m = moduleAs<const Module>(modules[k]);
    if (!m || !leads(*m)) return false;
  }
  for (int32_t k = 0; k < n; ++k) modules[k]->allocOutput(0);
  return true;
}

// Leads of a chain of one-input, one-output modules: from 1 to Max modules of type Module,
// each with the first one's frames, its input present and leads(module) holding.
template <typename Module, int32_t Max, typename Leads>
bool leadModuleChain(const CAudioModule& first, CAudioModule* const* modules, int32_t n,
                     Leads leads) {
  return n >= 1 && n <= Max &&
         leadModuleRow<Module>(modules, n, [&](const Module& m) {
           return m.frames == first.frames && m.input(0) && m.outputCount >= 1 && leads(m);
         });
}

}  // namespace zun
