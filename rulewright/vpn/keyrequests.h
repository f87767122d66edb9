// The requests through which the key pages of a host's encryption schemes ask
// the management server for keys, and what they keep of the answers. Keys are
// made and kept by the server; a page sends a copy of its working set, runs
// the long operations under the operation dialog, caches what comes back in
// local ("_") attributes, stores the key ids, and leaves a pending-operation
// marker ("#...") for every key the server made or fetched while the sheet
// is open.
#pragma once

#include <functional>

#include "platform/core/basetypes.h"

class NxSet;

// How the object travels in a request body {object}.
enum RwKeyBodyKind {
  // Unnamed, with `#name` referring to the edited object (Generate, Get and
  // the certificate queries of the Key Manager pages' exchange).
  RW_KEYBODY_REFERENCE,
  // Unnamed, without `#name` (the OK-time and button-time checks).
  RW_KEYBODY_ANONYMOUS,
  // Under its own name, without `#name` (the Diffie-Hellman queries).
  RW_KEYBODY_NAMED,
};

// A new body {object: a whole-tree copy of working} (one reference; the
// caller releases it). With locationAttr, a copy without that attribute gets
// it: "remote" when the object's `location` is "external", else "local".
NxSet *RwKeyRequestBody(NxSet *working, RwKeyBodyKind kind, const char *locationAttr = nullptr);

// Where an answer's entry goes.
struct RwKeyField {
  const char *from;  // key of the answer
  const char *to;    // attribute of the working set
  // Text: stored with its text, the empty text when absent (but left alone
  // in a query's answer). Entry: the answer's own entry, only when present.
  enum { TEXT, ENTRY } how;
};

// Stores the fields of answer (a long operation's result, or with
// queryAnswer a query's reply body) into set; absent answer: nothing.
void RwApplyKeyFields(NxSet *set, NxSet *answer, const RwKeyField *fields, int count, bool queryAnswer);

// The answers of each request kind, as the pages apply them.
// A certificate authority's key (skip: the SKIP scheme's): the whole
// result cached, its key id stored.
void RwApplyCaKey(NxSet *set, NxSet *result, bool skip);
// The NXZ Diffie-Hellman key of generate-dh-key, get-dh-key and dh-query.
void RwApplyNxzDhKey(NxSet *set, NxSet *answer, bool queryAnswer);
// The SKIP Diffie-Hellman key (exportable: the 512-bit one). generated:
// the answer of a generate operation or a query, with the numeric dates.
void RwApplySkipDhKey(NxSet *set, NxSet *answer, bool exportable, bool generated, bool queryAnswer);
// What read-skip-udh answers: key id, date, public value and the expiry.
void RwApplyReadUdh(NxSet *set, NxSet *answer, bool exportable);

// The outcome of RunKeyOperation.
enum RwKeyOutcome {
  RW_KEY_STORED,       // the operation ended well and its result was stored
  RW_KEY_NO_RESULT,    // it ended well without a result: nothing stored
  RW_KEY_FAILED,       // it failed (the report was shown) or the server refused it
  RW_KEY_ABORTED,      // the administrator stopped it, or it never ended
  RW_KEY_NO_SESSION,   // local mode: nothing sent
};

// Runs one long key operation: subject with body under the operation dialog
// (textId); a failure ending shows the report captioned captionId. On
// success apply stores the result, and the marker of working becomes
// "true". A refused request (the session showed the server's text) starts
// no operation: no dialog, nothing stored.
RwKeyOutcome RunKeyOperation(NxSet *working, const char *subject, NxSet *body, UINT textId, UINT captionId,
                             const std::function<void(NxSet *result)> &apply, const char *marker);

// A query: the reply's body (one reference), or null when there is none or
// the request failed (the session showed why). Nothing without a session.
NxSet *RwKeyQuery(const char *subject, NxSet *body);
