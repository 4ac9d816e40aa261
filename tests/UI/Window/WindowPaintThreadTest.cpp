// Painting on workers: the window painted with 0, 1, 3 and 8 workers beside the calling
// thread gives the same framebuffer, at scales 1 and 2; a worker that cannot join leaves
// its cells to the calling thread, so nothing stays stale.

#include <gtest/gtest.h>

#include "CSectorMap.h"
#include "CWorkerThreadPool.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace {

using test::CPaintEditor;

std::vector<uint8_t> paintWith(int workers, double scale) {
  CPaintEditor editor(false, scale);
  editor.window->forcedPaintWorkers = workers;
  editor.paintAll();
  EXPECT_EQ(editor.window->lastPaintWorkers, workers);
  return editor.pixels();
}

TEST(WindowPaintThreads, EveryWorkerCountPaintsTheSamePixels) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const std::vector<uint8_t> alone = paintWith(0, scale);
    ASSERT_EQ(alone.size(), size_t(530 * scale) * size_t(358 * scale) * 3);
    for (int workers : {1, 3, 8}) EXPECT_TRUE(paintWith(workers, scale) == alone) << workers;
  }
}

TEST(WindowPaintThreads, AWorkerThatCannotJoinLeavesItsCellsToThePainter) {
  const std::vector<uint8_t> expected = paintWith(0, 1.0);
  static int allowed = 0;
  CWindowRenderer::s_addPaintJob = [](CWorkerThreadPool& pool, CWorkerThread* job) -> CError* {
    if (allowed-- > 0) return pool.addJob(job);
    return CError::make(nullptr, CString("test"), 1, CString(), CString("no thread"));
  };
  for (int joining : {0, 1}) {
    allowed = joining;
    test::CaptureConsole console;
    CPaintEditor editor;
    editor.window->forcedPaintWorkers = 3;
    editor.paintAll();
    EXPECT_EQ(editor.window->lastPaintWorkers, joining);
    EXPECT_TRUE(editor.pixels() == expected) << joining;
    EXPECT_EQ(editor.main->sectorMap->dirtySectors.count(), 0);
  }
  CWindowRenderer::s_addPaintJob = [](CWorkerThreadPool& pool, CWorkerThread* job) {
    return pool.addJob(job);
  };
}

}  // namespace
}  // namespace zun
