/*
 * Builds request bodies from a working set, sends them to the management server as a long
 * operation under a dialog or as a plain query, and writes answers back into a set. A body carries
 * a copy of the working set, so shaping it for the server leaves the edited data alone. Answers
 * pass through tables that pair a key of the answer with an attribute of the set. The operation
 * path takes the storing step as a callback, while a query hands its body back for the caller to
 * apply and release.
 */
#include "vpn/keyrequests.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxsession.h"
#include "common/serveroperation.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "nxobj/objtype.h"

NxSet *RwKeyRequestBody(NxSet *working, RwKeyBodyKind kind, const char *locationAttr)
{
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  // A null working set yields an empty body, not null, so the caller's release is due either way.
  if (!working)
    return body;
  NxSet *object = nxset_copy(working, -1);
  // The reference is made from working, which keeps its name; the copy's own name is blanked just
  // below.
  if (kind == RW_KEYBODY_REFERENCE)
    object->Set(NxAtom("#name"), MakeObjectRef(working));
  if (kind != RW_KEYBODY_NAMED)
    object->Rename(NxAtom(""));
  // Find tests for presence, so a value already there is kept whatever it says. For example, a set
  // with location "external" and no such attribute is sent with "remote", while working itself
  // gains nothing.
  if (locationAttr && !object->Find(NxAtom(locationAttr))) {
    bool external = objtype_word_is(object, "location", "external");
    SetAttrString(object, NxAtom(locationAttr), external ? "remote" : "local");
  }
  body->Set(NxAtom("object"), object);
  return body;
}

void RwApplyKeyFields(NxSet *set, NxSet *answer, const RwKeyField *fields, int count, bool queryAnswer)
{
  if (!set || !answer)
    return;
  for (int i = 0; i < count; ++i) {
    NxSet *value = answer->Find(NxAtom(fields[i].from));
    // A TEXT field missing from an operation's result overwrites the old value with empty text, so
    // no stale key data survives. In a query's answer the same field takes the second branch:
    // stored as an entry if present, otherwise left as it was.
    if (fields[i].how == RwKeyField::TEXT && !queryAnswer)
      SetAttrString(set, NxAtom(fields[i].to), value ? value->Name().Text() : "");
    else if (value)
      set->Set(NxAtom(fields[i].to), value);
  }
}

void RwApplyCaKey(NxSet *set, NxSet *result, bool skip)
{
  if (!set || !result)
    return;
  // The result itself becomes the cached entry, not a copy. The set's own reference keeps it alive
  // after RunKeyOperation releases the result.
  set->Set(NxAtom(skip ? "_certificate-authority-key-skip" : "_certificate-authority-key"), result);
  NxSet *id = result->Find(NxAtom("key-id"));
  SetAttrString(set, NxAtom(skip ? "skipsignkey" : "nxsignkey"), id ? id->Name().Text() : "");
}

void RwApplyNxzDhKey(NxSet *set, NxSet *answer, bool queryAnswer)
{
  // The row order matters: key-id must stay first, because a query starts at the second row and
  // takes 3 rows (date, public, exp-date) instead of 4.
  static const RwKeyField kFields[] = {
      {"key-id", "nxkey", RwKeyField::TEXT},
      {"date", "_date", RwKeyField::TEXT},
      {"public", "_public", RwKeyField::TEXT},
      {"exp-date", "_expskipdate", RwKeyField::ENTRY},
  };
  // A query answers for the key the set already names: its id stays.
  RwApplyKeyFields(set, answer, queryAnswer ? kFields + 1 : kFields, queryAnswer ? 3 : 4, queryAnswer);
}

namespace {

// The SKIP key's attributes by flavour (strong, exportable).
struct SkipNames {
  // Filled by position from the table below, so a new name needs the same place here and in both
  // rows.
  const char *keyId, *date, *dateInt, *expiry, *expiryInt, *publicValue;
};
const SkipNames kSkipNames[2] = {
    {"skipkey", "_skipdate", "skipdateint", "_expskipdate", "_expskipdateint", "_skippublic"},
    {"skip512key", "_skip512date", "skip512dateint", "_expskip512date", "_expskip512dateint", "_skip512public"},
};

}  // namespace

void RwApplySkipDhKey(NxSet *set, NxSet *answer, bool exportable, bool generated, bool queryAnswer)
{
  const SkipNames &n = kSkipNames[exportable ? 1 : 0];
  // The order carries meaning: key-id first so that a query can skip it, the numeric dates last so
  // that a shorter count can leave them out.
  const RwKeyField full[] = {
      {"key-id", n.keyId, RwKeyField::TEXT},       {"date", n.date, RwKeyField::TEXT},
      {"public", n.publicValue, RwKeyField::TEXT}, {"exp-date", n.expiry, RwKeyField::ENTRY},
      {"date-int", n.dateInt, RwKeyField::ENTRY},  {"exp-date-int", n.expiryInt, RwKeyField::ENTRY},
  };
  // The generated flag is not looked at here: five rows from the second on include both numeric
  // dates, each stored only if the answer has it.
  if (queryAnswer) {
    // The key id is the set's own; the query tells the rest.
    RwApplyKeyFields(set, answer, full + 1, 5, true);
    return;
  }
  // A count of 4 stops before date-int and exp-date-int, so those attributes are not touched by an
  // answer from RwApplyReadUdh.
  RwApplyKeyFields(set, answer, full, generated ? 6 : 4, false);
}

void RwApplyReadUdh(NxSet *set, NxSet *answer, bool exportable)
{
  RwApplySkipDhKey(set, answer, exportable, false, false);
}

// The body stays the caller's to release. The call returns only after the operation has ended one
// way or another, so apply may use the caller's pointers.
RwKeyOutcome RunKeyOperation(NxSet *working, const char *subject, NxSet *body, UINT textId, UINT captionId,
                             const std::function<void(NxSet *result)> &apply, const char *marker)
{
  CNxSession *session = GetSession();
  if (!session)
    return RW_KEY_NO_SESSION;
  // Declared before the handler, which holds a pointer to it, so that the handler is destroyed
  // first.
  CServerOperationDlg dialog(textId, nullptr, "abort-command");
  COperationResultHandler done(session, &dialog,
                               COperationResultHandler::END_ON_SUCCESS | COperationResultHandler::KEEP_RESULT);
  NxOperationOutcome outcome = RunServerOperation(dialog, done, subject, body);
  NxSet *result = done.TakeResult();
  // Stands for each outcome without a case of its own below.
  RwKeyOutcome answer = RW_KEY_ABORTED;
  switch (outcome) {
  case NX_OPERATION_NOT_STARTED:
    // The session has shown the server's refusal; no operation ran.
    answer = RW_KEY_FAILED;
    break;
  case NX_OPERATION_FAILED: {
    COperationReportDlg report(COperationReportDlg::MODE_CLOSE, nullptr, "abort-command");
    AfxLoadString(captionId, report.m_caption);
    report.m_reportText = done.m_resultText;
    report.DoModal();
    answer = RW_KEY_FAILED;
    break;
  }
  // Ending well is not yet storing: without a result or a working set, apply is not run, no marker
  // is set and the outcome stays RW_KEY_NO_RESULT.
  case NX_OPERATION_OK:
    answer = RW_KEY_NO_RESULT;
    if (result && working) {
      if (apply)
        apply(result);
      // A caller whose apply function sets its own marker passes null here.
      if (marker)
        SetAttrString(working, NxAtom(marker), "true");
      answer = RW_KEY_STORED;
    }
    break;
  default:
    break;
  }
  // Released for every outcome, and only after apply has taken what it needs.
  if (result)
    nxset_release(result);
  return answer;
}

NxSet *RwKeyQuery(const char *subject, NxSet *body)
{
  CNxSession *session = GetSession();
  if (!session)
    return nullptr;
  NxSet *reply = nullptr;
  int rc = session->SendCommand(subject, body, &reply, 1, 1, 0, 1);
  NxSet *answer = nullptr;
  // The body belongs to the reply, so it gets a reference of its own before the reply is released
  // below.
  if (rc == 0 && reply)
    if (NxSet *found = reply->Find(NxAtom("body")))
      answer = nxset_addref(found);
  if (reply)
    nxset_release(reply);
  return answer;
}
