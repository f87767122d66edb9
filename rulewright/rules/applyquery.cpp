// Evaluating a rule-base query and applying its result to the tab's mask.
#include <strings.h>

#include <cstring>
#include <string>
#include <unordered_set>

#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "nxobj/rule_select.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/qt/waitcursor.h"
#include "rules/model/nxrule.h"
#include "rules/model/ruletab.h"
#include "rules/querydlgs.h"

namespace {

// False for a null rule and for rules of other classes, since the cast then gives null.
bool IsAutomaticRow(CNxRuleGeneral *rule)
{
  auto *adtr = dynamic_cast<CNxRuleAdTr *>(rule);
  return adtr && adtr->IsAutomatic();
}

}  // namespace

// Rule numbers start at 1 and pass over automatic rows: with rows manual, automatic, manual, a
// result naming "2" hits the third row. RW_QUERY_APPLY clears the mask and hides what was not hit,
// RW_QUERY_OR only reveals hits, and any other kind only hides more rows.
void RwApplyQueryResult(CRuleBaseTab *tab, NxSet *result, int kind)
{
  if (!tab || !result)
    return;
  // The selected numbers once, so that the rows are walked in one pass.
  std::unordered_set<std::string> selected;
  for (int i = 0; i < result->Count(); ++i)
    if (result->KeyAt(i) == NxAtom(""))
      selected.insert(result->ValueAt(i)->Name().Text());
  if (kind == RW_QUERY_APPLY)
    tab->ClearMask();
  int count = tab->GetRuleCount();
  int number = 0;
  for (int row = 0; row < count; ++row) {
    if (IsAutomaticRow(tab->GetRule(row)))
      continue;
    ++number;
    // Compared as text, so the result must write numbers in plain decimal form.
    bool hit = selected.count(std::to_string(number)) != 0;
    if (hit && kind == RW_QUERY_OR)
      tab->SetRuleHidden(row, 0);
    else if (!hit && kind != RW_QUERY_OR)
      tab->SetRuleHidden(row, 1);
  }
}

// The caller owns a reference to the returned set and must release it. Null with noReply at 0
// means missing input, an answer that was not ok, or no local selection; noReply becomes 1 only
// when the server gave no reply.
NxSet *RwEvaluateQuery(CRuleBaseTab *tab, NxSet *query, int *noReply)
{
  if (noReply)
    *noReply = 0;
  if (!tab || !query)
    return nullptr;
  NxSet *rules = nxset_addref(new NxSet(NxAtom("")));
  tab->SaveToSet(rules, 1);
  NxSet *selection = nxset_addref(nxset_copy(query, -1));
  CNxObjectStore *store = GetObjectStore();
  // Without a store or session, or with a store held in memory, the query is evaluated locally.
  CNxSession *session = store ? (store->IsHeldInMemory() ? nullptr : store->GetSessionPtr()) : nullptr;
  NxSet *result = nullptr;
  if (session) {
    NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
    body->Add(NxAtom("selection"), selection);
    body->Add(NxAtom("rules"), rules);
    NxSet *reply = nullptr;
    {
      // The server may take a while over a large rule base.
      CWaitCursor wait;
      session->SendCommand("apply-rules-selection", body, &reply, 1, 1, 0, 1);
    }
    nxset_release(body);
    if (!reply) {
      if (noReply)
        *noReply = 1;
    } else {
      NxSet *status = reply->Find(NxAtom("status"));
      NxSet *answer = reply->Find(NxAtom("body"));
      // Copied because answer belongs to reply, which is released next.
      if (status && strcasecmp(status->Name().Text(), "ok") == 0 && answer)
        result = nxset_addref(nxset_copy(answer, -1));
      nxset_release(reply);
    }
  } else {
    if (NxSet *selected = rule_select(rules, selection))
      result = nxset_addref(selected);
  }
  nxset_release(selection);
  nxset_release(rules);
  return result;
}

// Column "Source", negate "true", operation "or" and contents a and b give "Source isn't {a or
// b}". A null clause gives " is {}".
CString RwQueryClauseLine(NxSet *clause)
{
  auto text = [clause](const char *key) {
    NxSet *v = clause ? clause->Find(NxAtom(key)) : nullptr;
    return v ? v->Name().Text() : "";
  };
  std::string line = text("column");
  line += strcmp(text("negate"), "true") == 0 ? " isn't " : " is ";
  if (strcmp(text("explicit"), "true") == 0)
    line += "explicitly ";
  const char *joint = strcmp(text("operation"), "or") == 0 ? " or " : " and ";
  line += "{";
  NxSet *contain = clause ? clause->Find(NxAtom("contain")) : nullptr;
  // A flag rather than the index, since skipped entries must not produce a leading joint.
  bool first = true;
  for (int i = 0; contain && i < contain->Count(); ++i) {
    if (!(contain->KeyAt(i) == NxAtom("")))
      continue;
    if (!first)
      line += joint;
    line += contain->ValueAt(i)->Name().Text();
    first = false;
  }
  line += "}";
  return CString(line.c_str());
}
