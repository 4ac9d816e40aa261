#pragma once

namespace zun {

// Root base class of the framework's objects, streams, threads and listeners. It has
// no state and no virtual operations; derived classes add their own.
class CCheckedObject {};

}  // namespace zun
