// Runs one long server operation the way every caller waits for one: the
// request goes out numbered, the operation dialog waits for its end (the
// result handler) or its abort, and the outcome is read from both.
#pragma once

#include "common/serveroperationdlg.h"

class NxSet;

enum NxOperationOutcome {
  NX_OPERATION_NOT_STARTED = 0,  // the server refused the request: no wait ran
  NX_OPERATION_OK,               // "operation-done" with success
  NX_OPERATION_FAILED,           // "operation-done" with a failure
  NX_OPERATION_ABORTED,          // the abort request went out (state 3)
  NX_OPERATION_CLOSED,           // the dialog ended while the operation ran
};

// Sends subject with body (not taken) through the session and runs the
// dialog until the operation ends; done is the caller's result handler bound
// to dialog (constructed before, so that an end arriving while the request
// is sent already finds it); an abort handler lives for the call. An error
// reply means the operation never started: no dialog, the result handler's
// text holds the server's error text and its error flag is set. After a
// time-out or a mismatched reply the wait runs, since the operation may;
// a refusal that comes later ends it the same way (the session tells it
// then, as it tells one in time);
// with endOnSilence, an unanswered request in a run (the person has heard
// that the server does not answer) sends the abort at once and runs no
// wait: a caller whose operation's late end nobody would take.
NxOperationOutcome RunServerOperation(CServerOperationDlg &dialog, COperationResultHandler &done,
                                      const char *subject, NxSet *body, bool endOnSilence = false);
