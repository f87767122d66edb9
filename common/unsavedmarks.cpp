/*
 * Keeps one shared counter, read and raised through a reference.
 */
#include "common/unsavedmarks.h"

namespace {

unsigned long &Stamp()
{
  // Already zero before any static constructor runs.
  static unsigned long stamp = 0;
  return stamp;
}

}  // namespace

unsigned long NxUnsavedMarksStamp() { return Stamp(); }

void NxUnsavedMarkChanged() { ++Stamp(); }
