// The rules document's side of removing an object: the question asked
// before, chosen by where the object is used, and the stripping of its uses
// once it goes.
#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/res/rwaddobjres.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"

unsigned CNxRulesDoc::FindObjectReferences(CNxObject *object, CNxObjectCategory *category, int includeRevertCopies,
                                           NxSet *result, int renameMode)
{
  return ::FindObjectReferences(&m_source, object, category, includeRevertCopies, result, renameMode);
}

int CNxRulesDoc::ConfirmObjectRemoval(CNxObject *object, int ask, unsigned *flags)
{
  if (!object)
    return 0;
  unsigned a = FindObjectReferences(object, object->GetCategory(), 0, nullptr, 0);
  unsigned b = FindObjectReferencesWithRevertCopies(&m_source, object, a);
  if (flags)
    *flags = b;
  // The security rules' view decides whether rules may be changed.
  BOOL writer = FALSE;
  bool viewFound = false;
  for (void *pos = GetFirstViewPosition(); pos && !viewFound;)
    if (auto *view = dynamic_cast<CNxRulesView *>(GetNextView(pos)))
      if (view->GetActiveRuleBaseIndex() == 0 && view->GetActiveRuleTab() == 0) {
        writer = view->HasWritePermission();
        viewFound = true;
      }
  if (!viewFound) {
    CNxObjectStore *store = GetObjectStore();
    writer = store && (store->GetPermissions() & 0x80);
  }
  struct Choice {
    UINT message;
    int question;
  };
  // An only install target is refused before the rule question: being in a
  // rule is always true of it, and removing it would turn the cell to "All".
  Choice choice{61585, 1};
  if (a & (NXREF_OBJECT | NXREF_OTHER))
    choice = {162, 0};
  else if (a & NXREF_ONLY_TARGET)
    choice = {61604, 0};
  else if (b & NXREF_ONLY_TARGET)
    choice = {61606, 0};
  else if ((a & NXREF_RULE) && writer)
    choice = {563, 1};
  else if (a & NXREF_RULE)
    choice = {683, 0};
  else if (a & NXREF_GROUP)
    choice = {564, 1};
  else if (a & NXREF_RADIUS_USER)
    choice = {161, 1};
  else if (a & NXREF_TACACS_USER)
    choice = {193, 1};
  else if (a & NXREF_EXTERNAL_GROUP)
    choice = {194, 0};
  if (!ask)
    return 1;
  RwAddObjectManagerResources();  // the messages live with the object managers'
  int answer = AfxMessageBox(choice.message, (choice.question ? MB_YESNO : MB_OK) | MB_ICONERROR);
  return choice.question && answer == IDYES;
}

void CNxRulesDoc::RemoveObjectEverywhere(CNxObject *object, unsigned what)
{
  if (!object)
    return;
  ::RemoveObjectReferences(&m_source, object, object->GetCategory(), what);
  if (what & NXREF_RULE) {
    MarkAllRulesChanged();
    InvalidateAllViews(0);
  }
}
