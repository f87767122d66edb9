/*
 * Holds the selected rule bases of the policy kinds, updates the views when rules change, and runs
 * the two closing steps: storing the changes and telling the server. The constructor registers the
 * document with the application and the destructor withdraws it. SaveModified reads the store's
 * permission word to decide whether a question is due, goes through OnSaveDocument on a Yes, and
 * passes what came of it to the server with "exit-client".
 */
#include "rulesdoc.h"

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "res/rwres.h"
#include "rulewright/model/rulebase.h"
#include "rulewright.h"

IMPLEMENT_DYNCREATE(CNxRulesDoc, CDocument)

CNxRulesDoc::CNxRulesDoc()
{
  if (CRulewrightApp *app = RwGetApp())
    app->SetRulesDoc(this);
}

CNxRulesDoc::~CNxRulesDoc()
{
  // A document that has since taken this one's place in the application stays registered: the
  // pointer is cleared only while it still names this object.
  CRulewrightApp *app = RwGetApp();
  if (app && app->GetRulesDoc() == this)
    app->SetRulesDoc(nullptr);
}

BOOL CNxRulesDoc::InitialLoad() { return TRUE; }

CString CNxRulesDoc::GetSelectedRuleBaseName(int kind) const
{
  return kind >= 0 && kind < 3 ? m_selected[kind] : CString();
}

void CNxRulesDoc::SetSelectedRuleBaseName(int kind, const char *name)
{
  if (kind >= 0 && kind < 3)
    m_selected[kind] = name ? name : "";
}

CNxRuleBase *CNxRulesDoc::GetSelectedRuleBase(int kind) const
{
  // The range is tested before kind is used as an index, and the run-time class before the
  // static_cast, since the array holds the wider type CRuleBase.
  if (kind < 0 || kind >= 3 || !m_selectedBase[kind] || !m_selectedBase[kind]->IsKindOf(RUNTIME_CLASS(CNxRuleBase)))
    return nullptr;
  return static_cast<CNxRuleBase *>(m_selectedBase[kind]);
}

void CNxRulesDoc::NotifyRulesChanged(int) { UpdateAllViews(nullptr, 1); }

void CNxRulesDoc::MarkAllRulesChanged() { UpdateAllViews(nullptr); }

namespace {

// "exit-client" with its two flags, numbered and waiting, errors shown; the
// answer does not change the outcome.
void SendExitClient(CNxSession *session, bool readOnly, bool saved)
{
  // The body is kept by a reference of its own across the call and let go after it; the reply is
  // released unread.
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  SetAttrString(body, NxAtom("read-only"), readOnly ? "true" : "false");
  SetAttrString(body, NxAtom("save-data"), saved ? "true" : "false");
  NxSet *reply = nullptr;
  session->SendCommand("exit-client", body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  nxset_release(reply);
}

}  // namespace

BOOL CNxRulesDoc::OnSaveDocument(const char *)
{
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  if (!store)
    return FALSE;
  // Checked before SaveAll, so a refusal writes nothing and leaves the modified flag as it was.
  if (store->HasWizardObjects()) {
    AfxMessageBox(IDS_WIZARD_OBJECTS_UNSAVED, MB_OK);
    return FALSE;
  }
  BOOL ok = store->SaveAll() ? TRUE : FALSE;
  ShowStatusMessage(ok ? IDS_SAVE_COMPLETED : IDS_SAVE_FAILED);
  // A failed save keeps the flag, so the changes still count as unsaved.
  if (ok)
    SetModifiedFlag(FALSE);
  return ok;
}

BOOL CNxRulesDoc::SaveModified()
{
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  if (!app || !store || app->m_serverDisconnected)
    return TRUE;
  CNxSession *session = store->GetSessionPtr();
  DWORD word = store->GetPermissions();
  // Holds when no bit but RW_PERM_READ_ONLY_SET is set, a word of 0 included: the session is
  // reported as read-only and no question is asked.
  if (!(word & ~DWORD(RW_PERM_READ_ONLY_SET))) {
    if (session)
      SendExitClient(session, true, false);
    return TRUE;
  }
  const DWORD ruleWrite = RW_PERM_SECURITY_WRITE | RW_PERM_BANDWIDTH_WRITE | RW_PERM_COMPRESSION_WRITE;
  if ((word & (ruleWrite | RW_PERM_USERS)) && (IsModified() || store->IsObjectsModified())) {
    bool saved = true;
    if (word & ruleWrite) {
      int answer = AfxMessageBox(IDS_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL)
        return FALSE;
      // On No the && skips the save; saved is true here only after a Yes whose save succeeded.
      saved = answer == IDYES && OnSaveDocument(nullptr);
    }
    if (session)
      SendExitClient(session, false, saved);
    return TRUE;
  }
  if (session)
    SendExitClient(session, false, false);
  return TRUE;
}
