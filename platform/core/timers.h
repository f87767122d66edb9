// Timers: WM_TIMER messages to a target every elapse milliseconds of the
// process clock (see clock.h; tests move a manual clock). Like the system's,
// a timer that is due counts as one waiting WM_TIMER message however late it
// is, and its next period starts when that message is taken.
#pragma once

#include <cstdint>

#include "platform/core/basetypes.h"

class NxMessageTarget;

// The shortest period; a shorter elapse is raised to it.
constexpr UINT NX_TIMER_MINIMUM_MS = 10;

// Starts or restarts timer id of target. Returns id, or 0 when target is null
// or id is 0 (both are needed to tell timers apart).
UINT_PTR SetTimer(NxMessageTarget *target, UINT_PTR id, UINT elapseMs);
BOOL KillTimer(NxMessageTarget *target, UINT_PTR id);

// For the queue: the earliest due time of all timers (-1 when none).
int64_t NxTimersNextDue();
// For the queue: the first due timer; with take it is rescheduled.
bool NxTimersTakeDue(NxMessageTarget **target, UINT_PTR *id, bool take);
// For the queue: drops every timer of a target being destroyed (or all of them).
void NxTimersRemoveTarget(NxMessageTarget *target);
void NxTimersReset();
