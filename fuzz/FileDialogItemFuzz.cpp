// The file dialog from untrusted bytes: a remembered-directory item as stored, a proposed
// name, and what a scripted panel answers (paths, or a cancel). Every request is either
// refused at once or answered and closed within a few run-loop turns, leaving nothing
// stored behind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CAppData.h"
#include "FuzzLibraryFolder.h"
#include "CArray.h"
#include "CFileDialog.h"
#include "CRunLoop.h"
#include "NSPanel.h"

namespace {

NSPanelStandInAnswer g_answer;
NSPanelStandInAnswer scripted(const NSPanelStandInRequest&) {
  return g_answer;
}

void setUp() {
  static const bool done = [] {
    (void)fuzzLibraryFolder();
    zun::CAppData::startup(zun::CString("Tembrik"), zun::CString("Audio Plug-Ins"),
                           zun::CString("Surgewinder"));
    SetMainEventLoop(CRunLoop::current());
    NSSavePanel::s_backend = &scripted;
    return true;
  }();
  (void)done;
}

// The input's pieces between 0xFF bytes.
std::vector<std::string> pieces(const uint8_t* data, size_t size) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF)
      out.emplace_back();
    else
      out.back().push_back(char(data[i]));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  setUp();
  const uint8_t flags = data[0];
  const std::vector<std::string> parts = pieces(data + 1, size - 1);

  // The remembered directory item, stored as the bytes say.
  const char* key = flags & 8 ? "/defpath-fuzz" : "defpath-fuzz";
  zun::CAppData* store = flags & 8 ? zun::CAppData::global() : zun::CAppData::local();
  zun::CByteBuffer item;
  item.setCapacity(uint32_t(parts[0].size()));
  for (size_t i = 0; i < parts[0].size(); ++i) item.data()[i] = uint8_t(parts[0][i]);
  store->write(zun::CString(key + (flags & 8 ? 1 : 0)), item, nullptr, zun::kAppDataRaw);

  zun::CFileDialogRequest request;
  request.mode = flags & 3 ? (flags & 3) - 1 : 7;  // 7: an invalid mode
  request.allowMultiple = flags & 4;
  request.directoryKey = zun::CString(key);
  request.resultEvent = zun::CString("on-result");
  if (parts.size() > 1) request.fileName.setUTF8(parts[1].c_str());
  if (flags & 16) request.extensions.findOrInsert(zun::CString("cpf"))->value = zun::CString("x");
  g_answer = NSPanelStandInAnswer{(flags & 32) != 0, {}};
  for (size_t i = 2; i < parts.size(); ++i) g_answer.paths.push_back(parts[i]);

  zun::CFileDialog dialog;
  if (zun::CError* e = dialog.open(nullptr, request)) {
    zun::CError::free(e);
    if (dialog.requestCount() != 0) std::abort();
    return 0;
  }
  for (int turn = 0; turn < 8 && CRunLoop::current()->pendingCount() > 0; ++turn)
    CRunLoop::current()->runPending();
  if (dialog.requestCount() != 0 || CRunLoop::current()->pendingCount() != 0) std::abort();
  return 0;
}
