#include "CEditorHost.h"

#include <cmath>

#include "AUCocoaUIView.h"
#include "CAtomicFile.h"
#include "CRunLoop.h"
#include "ObjCRuntime.h"

namespace zun {

namespace {

const char* const kPath = "tools/swrender/CEditorHost.cpp";

CError* editorError(const std::string& text) {
  return CError::make(nullptr, kPath, __LINE__, CString(), "@zunstr_CEditorHost_open_Failed %1",
                      CString(text.c_str()));
}

// The size a host offers; the editor's description decides its own.
constexpr NSSize kPreferredSize{530, 358};
// The hand clock starts from the clock's reading when the editor opens.
constexpr uint64_t kClockStartNsec = 0;
// The longest run-loop turn: a frame at the editor's fastest rate.
constexpr double kTurn = 1.0 / 100;

}  // namespace

CEditorHost::~CEditorHost() {
  close();
}

CError* CEditorHost::open(const std::string& componentPath, CHostUnit& unit, double backingScale) {
  close();
  std::string className;
  if (CError* e = unit.viewFactoryClass(className)) return e;
  // The component's functions, of the very types this host's copies have.
  using LookUp = decltype(&objc_lookUpClass);
  using Conforms = decltype(&class_conformsToProtocol);
  using Create = decltype(&class_createInstance);
  using GetMain = decltype(&CFRunLoopGetMain);
  using HandClock = decltype(&CFRunLoopStandInHandClock);
  auto symbol = [&](const char* name) { return hostComponentSymbol(componentPath, name); };
  auto lookUp = reinterpret_cast<LookUp>(symbol("objc_lookUpClass"));
  if (!lookUp) return editorError("the component has no class lookup to find its editor");
  Class cls = lookUp(className.c_str());
  if (!cls) return editorError("the effect's editor class '" + className + "' is unknown");
  auto conforms = reinterpret_cast<Conforms>(symbol("class_conformsToProtocol"));
  auto create = reinterpret_cast<Create>(symbol("class_createInstance"));
  auto getMain = reinterpret_cast<GetMain>(symbol("CFRunLoopGetMain"));
  auto handClock = reinterpret_cast<HandClock>(symbol("CFRunLoopStandInHandClock"));
  m_runInMode = reinterpret_cast<RunInMode>(symbol("CFRunLoopRunInMode"));
  if (!conforms || !create || !getMain || !handClock || !m_runInMode)
    return editorError("the component has no run loop to show its editor");
  if (!conforms(cls, kAUCocoaUIBaseProtocol))
    return editorError("the effect's editor class '" + className + "' is no view factory");
  // This thread is the host's main thread: its loop runs the editor's timers.
  getMain();
  handClock(kClockStartNsec);
  m_factory = static_cast<AUCocoaUIBase*>(create(cls, 0));
  if (!m_factory) return editorError("the effect's editor class '" + className + "' made nothing");
  m_view = m_factory->uiViewForAudioUnit(unit.unit(), kPreferredSize);
  if (!m_view) {
    close();
    return editorError("the effect's editor could not be opened (its view factory gave no view)");
  }
  // Shown as a host shows a view it puts in its window: at its scale, and drawn whole.
  m_view->setBackingScale(backingScale);
  m_view->setNeedsDisplay(YES);
  advance(0);
  return nullptr;
}

void CEditorHost::advance(double seconds) {
  turns(seconds, true);
}

void CEditorHost::advanceUnseen(double seconds) {
  turns(seconds, false);
}

void CEditorHost::turns(double seconds, bool display) {
  if (!m_view) return;
  // In turns no longer than a frame of the editor, each followed by the display pass a
  // run loop makes, as a host's main thread would.
  do {
    const double turn = seconds < kTurn ? seconds : kTurn;
    m_runInMode(nullptr, turn, 0);
    if (display) m_view->displayIfNeeded();
    seconds -= turn;
  } while (seconds > 0);
}

CError* CEditorHost::writePicture(CAtomicFile& file) {
  if (!m_view) return editorError("no editor is open");
  if (m_view->pixelsWide() == 0 || m_view->pixelsHigh() == 0)
    return editorError("the editor's view has no pixels to write");
  // The temporary file is written by name; the caller renames it over the target.
  if (!m_view->writePNG(file.tempPath())) return file.failure("the picture was not written");
  return file.finish();
}

void CEditorHost::close() {
  if (m_view) objc_release(m_view);
  m_view = nullptr;
  if (m_factory) objc_release(m_factory);
  m_factory = nullptr;
}

}  // namespace zun
