#pragma once

// The editor of an open instance, reached as a host reaches it: the Cocoa view property
// names the factory class, the runtime's class lookup of the component makes the factory,
// the factory makes the view. The view gets a backing scale and is shown without a
// window; the component's main run loop runs on a clock the host moves by hand (with the
// audio time while a file renders) and the view repaints what changed after each turn.

#include <string>

#include "CAtomicFile.h"
#include "CError.h"
#include "CHostUnit.h"

class NSView;
class AUCocoaUIBase;

namespace zun {

class CEditorHost {
public:
  CEditorHost() = default;
  ~CEditorHost();
  CEditorHost(const CEditorHost&) = delete;
  CEditorHost& operator=(const CEditorHost&) = delete;

  // Opens the editor of unit, an instance of the component library at componentPath,
  // at backingScale device pixels per point, and paints it once.
  CError* open(const std::string& componentPath, CHostUnit& unit, double backingScale);
  // Moves the run loop's clock by seconds (timers fire) and repaints what changed.
  void advance(double seconds);
  // Moves the clock as advance does, leaving what changed to be painted by the next
  // advance: a file renders far faster than a display would follow it, so its pictures in
  // between are never seen (and painting each of them cost 25 times the render).
  void advanceUnseen(double seconds);
  // The view's picture as a PNG into file (opened, so its folder was known writable before
  // any work), finished for the caller to commit.
  CError* writePicture(CAtomicFile& file);
  // Releases the view and the factory (before the unit closes).
  void close();

  NSView* view() const { return m_view; }

private:
  void turns(double seconds, bool display);

  using RunInMode = int32_t (*)(const struct CFStringImpl*, double, unsigned char);
  RunInMode m_runInMode = nullptr;
  AUCocoaUIBase* m_factory = nullptr;
  NSView* m_view = nullptr;
};

}  // namespace zun
