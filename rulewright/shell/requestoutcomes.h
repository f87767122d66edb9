// Every request the editor sends through its session, with what each of its
// three outcomes makes the editor say and show. One rule holds for all:
// done (the answer says so), refused (the server's error-text shown as the
// server gave it), not known (no answer within the time-out, or the
// connection lost): then the editor says neither done nor failed, keeps the
// person's work, and takes the late answer when it comes, saying what the
// server did. A sender new to the editor gets its row here.
#pragma once

#include "platform/core/basetypes.h"

// Where a refusal's error-text goes.
enum RwRefusalPlace : int {
  kRefusalBox,     // a message box of the text alone
  kRefusalReport,  // a line of the operation's report window
  kRefusalNone,    // nothing waits for the answer: nothing to say
};

struct RwRequestOutcome {
  const char *subject;  // ending in '*': every subject that begins so
  const char *command;  // what a person picks that sends it
  UINT doneSays[2];     // string ids the editor says when it is done (0: none)
  const char *doneShows;
  RwRefusalPlace refusedPlace;
  UINT refusedSays[2];  // the editor's own words beside the server's text
  const char *refusedShows;
  UINT notKnownSays[2];
  const char *notKnownShows;
};

// The rows, ended by one whose subject is null.
const RwRequestOutcome *RwRequestOutcomes();
