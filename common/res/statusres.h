// The status window (template 220) and the texts of the status steps, as each
// program carries them.
#pragma once

enum NxProgramKind { NX_PROGRAM_EDITOR, NX_PROGRAM_LOG_VIEWER, NX_PROGRAM_STATUS_VIEWER, NX_PROGRAM_MONITOR };

// Adds the program's template 220 and its status texts to the layer's tables.
void NxAddStatusResources(NxProgramKind program);

// The status bar's word while a late answer to the person's own request
// waits for the open windows to close (common/latework.h), and while only a
// server's notice of another administrator's change does, which nobody here
// asked for: the same in every program.
enum : unsigned { IDS_LATE_ANSWER_WAITS = 63366, IDS_LATE_NOTICE_WAITS = 63367 };
// The word while a window waits, past its request's time-out, for the
// answer still to come (NxLateAnswerAwaited).
enum : unsigned { IDS_LATE_ANSWER_AWAITED = 63368 };
// Adds them to the layer's tables (once).
void NxAddLateWorkResources();
