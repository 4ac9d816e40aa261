#pragma once

// A build job that makes processes for one owner process (a switch's alternative, a
// sequence's stages) and destroys the ones the owner retired. The owner's identity is
// copied when the owner is made: an abandoned job outlives it.

#include <cstdint>

#include "CArray.h"
#include "CAudioBuilder.h"
#include "CString.h"

namespace zun {

class CAudioBufferPool;
class CAudioProcessBase;
class CAudioProcessDefBase;
struct CAudioProcessContext;

struct CAudioProcessBuildJob : CAudioBuildJob {
  ~CAudioProcessBuildJob() override;

  // When the owner is made.
  void setOwner(const CAudioProcessBase& owner);
  // Builder thread, first thing of a build.
  void destroyRetired();
  // Builder thread, last thing of a build: the first values the new processes queued must
  // reach the render copies before they run.
  void markBuilt();
  // Render thread: whether take would take the build now. Once true it stays true until the
  // build is taken.
  bool ready() const;
  // Render thread: takes a finished build once its first values are in the render copies
  // (the job is idle again). False when it cannot yet; *retry is set when it waits only
  // for the next chunk.
  bool take(uint8_t* retry);

  // A process of definition as a child of the owner (createProcess); null, with the error
  // logged, when it cannot be made.
  static CAudioProcessBase* make(CAudioProcessDefBase* definition, const CString& name,
                                 CAudioProcessContext* context, int32_t group, int32_t element,
                                 CAudioBufferPool* pool, bool inStack = false);

  CString fullName;
  CAudioProcessContext* context = nullptr;
  int32_t group = 0;
  uint32_t element = 0;
  CAudioBufferPool* pool = nullptr;
  uint64_t readySerial = 0;
  // Set by the owner when it posts: the sample rate and the frames per block of what the
  // build will run at (0: not known), and the audio blocks the build leaves ahead in the
  // pool (CAudioProcessBase::planBuildReserve), so that the render thread finds them warm.
  double inputRate = 0.0;
  uint32_t frames = 0;
  // The channels the build's first process takes in (0: not known): its terminals make a
  // module ahead for each.
  uint32_t channels = 0;
  // reserveCount blocks of (frames << reserveDoublings) samples; a rate changer's stages in
  // between, stageReserveCount of each (CAudioProcessBase::reserveBlocks).
  int32_t reserveCount = 0;
  int32_t reserveDoublings = 0;
  int32_t stageReserveCount = 0;

  // Builder thread: the job building now (null elsewhere), for processes that plan their
  // structure or their memory by what their owner runs at.
  static const CAudioProcessBuildJob* current();
  // Builder thread: the value of a parameter element that a process made by this build read
  // first. Every process the build makes sees that one value, though the parameter may move
  // while it builds: the two ends of an oversampled section made together get the same stages.
  bool recall(const void* param, uint32_t group, uint32_t element, double* value) const;
  void remember(const void* param, uint32_t group, uint32_t element, double value) const;

protected:
  // Makes job the thread's current one while it lives.
  class CBuilding {
  public:
    explicit CBuilding(const CAudioProcessBuildJob* job);
    ~CBuilding();
    CBuilding(const CBuilding&) = delete;
    CBuilding& operator=(const CBuilding&) = delete;

  private:
    const CAudioProcessBuildJob* m_previous;
  };

public:
  // Processes cut off from the graph (linked at most among themselves) the next build
  // disconnects and destroys.
  CArray<CAudioProcessBase*, 8> retired;

private:
  struct CReadValue {
    const void* param;
    uint32_t group;
    uint32_t element;
    double value;
  };
  // What the processes of the running build read; emptied when a build starts.
  mutable CArray<CReadValue, 4> m_read;
};

}  // namespace zun
