// Every request the editor sends through its session, with what each of its
// three outcomes makes the editor say and show. One rule holds for all:
// done (the answer says so), refused (the server's error-text shown as the
// server gave it), not known (no answer within the time-out, or the
// connection lost): then the editor says neither done nor failed, keeps the
// person's work, and takes the late answer when it comes, saying what the
// server did. A sender new to the editor gets its row here. The table is
// the source of those words: the code that says an outcome asks it for
// them by subject (RwOutcomeWord), so that nothing is said of a request
// that its row does not give.
#pragma once

#include <string>
#include <vector>

#include "platform/core/basetypes.h"

// Where a refusal's error-text goes.
enum RwRefusalPlace : int {
  kRefusalBox,     // a message box of the text alone
  kRefusalReport,  // a line of the operation's report window
  kRefusalNone,    // nothing waits for the answer: nothing to say
};

// What the editor says of one outcome: done, refused, not known, and the
// late answer that settles a not-known one, done or refused.
enum RwOutcomeSaid : int { kSaysDone, kSaysRefused, kSaysNotKnown, kSaysLateDone, kSaysLateRefused };

// The most words one outcome of one request may say.
constexpr int kRwOutcomeWords = 9;

struct RwRequestOutcome {
  const char *subject;             // ending in '*': every subject that begins so
  const char *command;             // what a person picks that sends it
  UINT doneSays[kRwOutcomeWords];  // string ids the editor says when it is done (0: none)
  const char *doneShows;
  RwRefusalPlace refusedPlace;
  UINT refusedSays[kRwOutcomeWords];  // the editor's own words beside the server's text
  const char *refusedShows;
  UINT notKnownSays[kRwOutcomeWords];
  const char *notKnownShows;
  // What a late answer says once it settles an outcome that was not known:
  // [0] when it was done, [1] when it was refused (0: none beyond the
  // words of done and refused).
  UINT lateSays[2];
  // What a refusal's box names as refused when no command a person picked
  // names it (a string id; 0: the server's words alone).
  UINT refusedName;
  // What a late refusal names when refusedName gives nothing: the window
  // that asks tells a refusal in time in its own words, but has gone, or
  // has given up on the answer, when the refusal comes late.
  UINT lateName = 0;
  // The change a person gave that the request sends, as the list of the
  // changes whose answers have not come names it (a string id; 0: the
  // request changes nothing on the server, or its change is named by
  // whoever follows it).
  UINT changePart = 0;
};

// The rows, ended by one whose subject is null.
const RwRequestOutcome *RwRequestOutcomes();
// subject's row, or null when it has none.
const RwRequestOutcome *RwFindRequestOutcome(const char *subject);
// The words subject's row gives for said (0 past the last); all 0 when it
// has no row, which is noted (RwTakeOutcomeFaults).
std::vector<UINT> RwOutcomeSays(const char *subject, RwOutcomeSaid said);
// word when subject's row gives it for said; else 0, and noted: the caller
// then says nothing of its own.
UINT RwOutcomeWord(const char *subject, RwOutcomeSaid said, UINT word);
// The words asked for that the table does not give, one line each, since
// the last call (which empties the list).
std::vector<std::string> RwTakeOutcomeFaults();

// A save's words (Save, Save As, Exit's and Delete's save, the save that
// Install and Verify make first, a local save as well): those of its rule
// bases' store, which every request of a save shares.
constexpr const char *kRwSaveSubject = "store-rules";
