/*
 * Passes loading, saving, searching and editing of a rule base on to its tabs, which hold the
 * rules, and combines their answers. Calls given a tab number go through GetTab, which yields null
 * out of range, while copy, paste and delete act on the tab the model host reports as active. The
 * three Find searches share Scan, which runs a callback per tab and nests the finds under the rule
 * base's name. CNxRuleBase adds two fixed tabs, clipboards shared by its instances and global
 * rules fetched over the session. Two free functions check new names and read bitmap files.
 */
#include "rules/model/rulebase.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxsession.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/model/rulemodelhost.h"

IMPLEMENT_DYNAMIC(CRuleBase, CObject)
IMPLEMENT_DYNAMIC(CNxRuleBase, CRuleBase)

// ------------------------------------------------------------ CRuleBase

CRuleBase::~CRuleBase() {
  for (int i = 0; i < m_tabCount; ++i) delete m_tabs[i];
}

void CRuleBase::AddTab(CRuleBaseTab *tab, UINT title) {
  // Ownership passes even when the table is full: a fifth tab is deleted here, so the caller must
  // not use its pointer afterwards.
  if (m_tabCount >= kMaxTabs) {
    delete tab;
    return;
  }
  m_tabs[m_tabCount] = tab;
  m_titles[m_tabCount] = title;
  ++m_tabCount;
}

CRuleBaseTab *CRuleBase::ActiveTab() { return GetTab(NxGetRuleModelHost()->GetActiveRuleTab()); }

// The base class has no clipboard: it reports empty, and its PasteRule and CopyRule do nothing
// until a derived kind overrides them.
void CRuleBase::RemoveObjectFromClipboard(CNxObject *) {}
int CRuleBase::IsClipboardEmpty() { return 1; }

int CRuleBase::AnyTabStatus() {
  for (int i = 0; i < m_tabCount; ++i)
    if (m_tabs[i]->GetTabStatus()) return 1;
  return 0;
}

int CRuleBase::RemoveObject(CNxObject *object) {
  int changed = 0;
  for (int i = 0; i < m_tabCount; ++i) changed += m_tabs[i]->RemoveObject(object);
  return changed;
}

int CRuleBase::UpdateInterfaceTargets(CNxObject *object) {
  int any = 0;
  // The call stands on the right of |=, which does not short-circuit, so later tabs are still
  // updated after one has answered.
  for (int i = 0; i < m_tabCount; ++i) any |= m_tabs[i]->UpdateInterfaceTargets(object) ? 1 : 0;
  return any;
}

int CRuleBase::PasteRule(int) { return 0; }
void CRuleBase::CopyRule(int) {}

int CRuleBase::InsertNewRule(int position, int tab) {
  CRuleBaseTab *t = GetTab(tab);
  return t ? t->InsertNewRule(position) : -1;
}

int CRuleBase::AddNewRuleAtTop(int tab) {
  CRuleBaseTab *t = GetTab(tab);
  // The tab names its own insertion bounds, so the new rule need not land at row 0.
  return t ? t->InsertNewRule(t->GetInsertBegin()) : -1;
}

int CRuleBase::AddNewRuleAtBottom(int tab) {
  CRuleBaseTab *t = GetTab(tab);
  return t ? t->InsertNewRule(t->GetInsertEnd()) : -1;
}

int CRuleBase::PasteRuleAtBottom() {
  CRuleBaseTab *t = ActiveTab();
  // Without an active tab the position falls back to 0, and the virtual PasteRule decides what to
  // do with it.
  return PasteRule(t ? t->GetRuleCount() : 0);
}

void CRuleBase::DeleteRule(int row) {
  if (CRuleBaseTab *t = ActiveTab()) t->DeleteRule(row);
}

CNxRuleGeneral *CRuleBase::GetRule(int tab, int row) {
  CRuleBaseTab *t = GetTab(tab);
  if (!t || t->GetRuleCount() == 0) return nullptr;
  return t->GetRule(row);
}

int CRuleBase::LoadFromSet(NxSet *set, int quiet) {
  int ok = 1;
  for (int i = 0; i < m_tabCount; ++i)
    if (m_tabs[i]->LoadFromSet(set, quiet) != 1) ok = 0;
  return ok;
}

NxSet *CRuleBase::SaveToSet() {
  // Handed out without a reference taken; a caller that is done with it after use takes and
  // releases one, as LoadAsSaved does.
  NxSet *set = new NxSet(NxAtom(m_name.GetString()));
  for (int i = 0; i < m_tabCount; ++i) m_tabs[i]->SaveToSet(set, 0);
  return set;
}

int CRuleBase::LoadAsSaved(CRuleBase *source, int quiet) {
  if (!source || source == this) return 0;
  // The security rule bases (both tabs of their own kinds) go without the
  // set; the other kinds through it.
  if (IsKindOf(RUNTIME_CLASS(CNxRuleBase)) && source->IsKindOf(RUNTIME_CLASS(CNxRuleBase)) &&
      m_tabCount == source->m_tabCount) {
    // The save first, whole, as SaveToSet does it; then the load.
    for (int i = 0; i < m_tabCount; ++i) source->m_tabs[i]->PrepareSave();
    // A rule names a few objects; most of a large rule base's are met again.
    size_t rules = 0;
    for (int i = 0; i < source->m_tabCount; ++i) rules += size_t(source->m_tabs[i]->GetRuleCount());
    // Sizes the look-up table for four names a rule: 1000 rules expect 4000 entries, and doubling
    // from 1024 stops at 8192 slots, at least twice that. The memo must outlive the loop below,
    // because the cells find it through a thread-wide pointer that its destructor clears.
    CRuleCell::ResolveMemo memo(rules * 4);
    int ok = 1;
    for (int i = 0; i < m_tabCount; ++i)
      if (m_tabs[i]->LoadAsSaved(*source->m_tabs[i], quiet) != 1) ok = 0;
    return ok;
  }
  NxSet *set = nxset_addref(source->SaveToSet());
  int ok = LoadFromSet(set, quiet);
  nxset_release(set);
  return ok;
}

int CRuleBase::Scan(const std::function<int(CRuleBaseTab *, NxSet *)> &scanTab, NxSet *result, int tabs) {
  NxSet *base = nullptr;
  int found = 0;
  for (int i = 0; i < tabs && i < m_tabCount; ++i) {
    NxSet *tabSet = nxset_addref(new NxSet(NxAtom("")));
    int hit = scanTab(m_tabs[i], result ? tabSet : nullptr);
    if (hit) {
      found = 1;
      // Without a result set the first hit settles the answer, so the remaining tabs are not
      // asked.
      if (!result) {
        nxset_release(tabSet);
        return 1;
      }
      CString title;
      AfxLoadString(m_titles[i], title);
      tabSet->Rename(NxAtom(title.GetString()));
      // Made at the first hit, so a search that finds nothing adds nothing to result.
      if (!base) base = new NxSet(NxAtom(m_name.GetString()));
      base->Add(NxAtom("tab"), tabSet);
    }
    nxset_release(tabSet);
  }
  // base exists only when result does, since a hit without result has already returned; hence no
  // null check on result.
  if (base) result->Add(NxAtom("rulebase"), base);
  return found;
}

int CRuleBase::FindObjectUse(CNxObject *object, NxSet *result) {
  NxRuleModelEnsureStrings();
  return Scan([object](CRuleBaseTab *tab, NxSet *entry) { return tab->FindObjectUse(object, entry); }, result,
              m_tabCount);
}

int CRuleBase::FindCompoundServiceUse(CNxObject *object, NxSet *result) {
  NxRuleModelEnsureStrings();
  return Scan([object](CRuleBaseTab *tab, NxSet *entry) { return tab->FindCompoundServiceUse(object, entry); },
              result, 1);
}

int CRuleBase::FindActionNeeding(const char *name, const char *need, NxSet *result) {
  NxRuleModelEnsureStrings();
  return Scan([name, need](CRuleBaseTab *tab, NxSet *entry) { return tab->FindActionNeeding(name, need, entry); },
              result, m_tabCount);
}

void CRuleBase::ResetRuleLayouts() {
  for (int i = 0; i < m_tabCount; ++i) m_tabs[i]->ResetRuleLayouts();
}

void CRuleBase::ResetRuleLayoutsAfterLoad() {
  for (int i = 0; i < m_tabCount; ++i) m_tabs[i]->ResetRuleLayoutsAfterLoad();
}

void CRuleBase::ResetRuleLayouts(int tab) {
  if (CRuleBaseTab *t = GetTab(tab)) t->ResetRuleLayouts();
}

int CRuleBase::UpdateAutomaticRules() {
  for (int i = 0; i < m_tabCount; ++i) m_tabs[i]->UpdateAutomaticRules();
  // This is the number of tabs asked, not of rules changed.
  return m_tabCount;
}

void CRuleBase::UpdateAutomaticRules(int tab) {
  if (CRuleBaseTab *t = GetTab(tab)) t->UpdateAutomaticRules();
}

int CRuleBase::RemoveWizardRule(NxSet *description) {
  const char *type = GetAttrString(description, "rule_type");
  // "rule" selects tab 0 and "rule_adtr" tab 1; another type returns 0 with nothing deleted.
  int tab;
  if (!strcmp(type, "rule"))
    tab = 0;
  else if (!strcmp(type, "rule_adtr"))
    tab = 1;
  else
    return 0;
  CRuleBaseTab *t = GetTab(tab);
  if (!t) return 0;
  int row = t->FindRuleByWizardNumber(atoi(GetAttrString(description, "rule_wiznum")));
  t->DeleteRule(row);
  return 1;
}

// ------------------------------------------------------------ CNxRuleBase

namespace {
// One rule per tab, indexed by tab number and shared by all CNxRuleBase objects, so a rule copied
// in one can be pasted in another.
CNxRuleGeneral *g_clipboard[2] = {nullptr, nullptr};
}

CNxRuleBase::CNxRuleBase() { CreateTabs(); }
CNxRuleBase::CNxRuleBase(const char *name) : CRuleBase(name) { CreateTabs(); }

void CNxRuleBase::CreateTabs() {
  // The order is fixed: GetSecurityTab and GetAdTrTab cast slots 0 and 1 without a check, and the
  // clipboards use the same indices.
  AddTab(new CNxRuleTab, 122);
  AddTab(new CNxRuleAdTrTab, 123);
}

CNxRuleGeneral *CNxRuleBase::GetClipboardRule(int tab) { return (tab == 0 || tab == 1) ? g_clipboard[tab] : nullptr; }

void CNxRuleBase::ClearClipboards() {
  // Taken by reference so that the slot itself becomes null; a second call then deletes nothing.
  for (CNxRuleGeneral *&rule : g_clipboard) {
    delete rule;
    rule = nullptr;
  }
}

void CNxRuleBase::RemoveObjectFromClipboard(CNxObject *object) {
  for (CNxRuleGeneral *rule : g_clipboard)
    if (rule) rule->RemoveObject(object);
}

int CNxRuleBase::IsClipboardEmpty() {
  int tab = NxGetRuleModelHost()->GetActiveRuleTab();
  return (tab == 0 || tab == 1) ? (g_clipboard[tab] == nullptr) : 1;
}

void CNxRuleBase::CopyRule(int row) {
  int tab = NxGetRuleModelHost()->GetActiveRuleTab();
  if (tab != 0 && tab != 1) return;
  m_tabs[tab]->CopyRule(row, g_clipboard[tab]);
}

int CNxRuleBase::PasteRule(int position) {
  int tab = NxGetRuleModelHost()->GetActiveRuleTab();
  if (tab != 0 && tab != 1) return -1;
  // The active tab picks the clipboard too, so a rule copied on tab 1 is not offered while tab 0
  // is active.
  return m_tabs[tab]->InsertRuleCopy(position, g_clipboard[tab]);
}

int CNxRuleBase::LoadGlobalRules() {
  CNxSession *session = GetSession();
  if (!session) return -1;
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  NxSet *reply = nullptr;
  int status = session->SendCommand("load-global-rules", body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  if (status != 0) {
    nxset_release(reply);
    return -2;
  }
  NxSet *replyBody = reply ? reply->Find(NxAtom("body")) : nullptr;
  NxSet *rules = replyBody ? replyBody->Find(NxAtom("objects")) : nullptr;
  // Stays -2 if the reply lacks "body" or "objects", or if the scratch load fails.
  int result = -2;
  if (rules) {
    // A load that fails half-way must not leave part of the global rules
    // among the local ones: they go in only when all of them loaded.
    CNxRuleTab scratch;
    if (scratch.LoadFromSet(rules, 1) == 1) {
      GetSecurityTab()->AppendRulesFrom(scratch);
      result = 0;
    }
  }
  // Released last, because rules was found inside the reply and is read by the load above.
  nxset_release(reply);
  return result;
}

// ------------------------------------------------------------ names and files

BOOL ValidateRuleBaseName(CRuleBaseDirectory *document, const char *name, int kind) {
  NxRuleModelEnsureStrings();
  if (!name) name = "";
  UINT refusal = 0;
  // The first match wins, so "#a'b" is refused for its "#". The ".W" test is case-sensitive: "a.W"
  // fails, "a.w" passes it. Length counts bytes: 31 pass, 32 do not.
  if (!*name)
    refusal = 584;
  else if (name[0] == '#')
    refusal = 61575;
  else if (strchr(name, '\''))
    refusal = 61578;
  else if (strchr(name, '"'))
    // The stored form would turn it into an apostrophe.
    refusal = 63002;
  else if (strchr(name, '/') || strchr(name, '\\'))
    refusal = 61584;
  else if (strchr(name, ':'))
    refusal = 235;
  else if (strstr(name, ".W"))
    refusal = 61666;
  else if (strlen(name) > size_t(RW_RULEBASE_NAME_MAX))
    refusal = 61771;
  else if (!strcasecmp(name, "_active"))
    // The document keeps the active rule base under this name; another
    // spelling of it would never be stored. No policy of that name is
    // listed, so the person is told it is reserved, not that it exists.
    refusal = 63003;
  else if (document) {
    // Names are compared exactly and within one kind, so "Std" and "std" do not clash. A null
    // document skips this check.
    int count = document->GetRuleBaseCount(kind);
    for (int i = 0; i < count && !refusal; ++i) {
      const char *other = document->GetRuleBaseName(kind, i);
      if (other && !strcmp(other, name)) refusal = 61577;
    }
  }
  if (!refusal) return TRUE;
  AfxMessageBox(refusal, MB_OK | MB_ICONERROR);
  return FALSE;
}

HDIB ReadDibFromFile(FILE *file) {
  if (!file) return nullptr;
  unsigned char header[14];
  if (fread(header, 1, sizeof header, file) != sizeof header) return nullptr;
  if (header[0] != 'B' || header[1] != 'M') return nullptr;
  // Measures what is left by seeking to the end and back: a 1000-byte file read from its start
  // leaves 986. Size fields in the header are not consulted.
  long here = ftell(file);
  if (here < 0 || fseek(file, 0, SEEK_END) != 0) return nullptr;
  long end = ftell(file);
  if (end < here || fseek(file, here, SEEK_SET) != 0) return nullptr;
  long length = end - here;
  // Checked before allocating; exactly 32 MiB still passes, an empty rest does not.
  if (length <= 0 || length > NX_MAX_DIB_FILE) return nullptr;
  HDIB dib = DibAlloc(size_t(length));
  if (!dib) return nullptr;
  BYTE *bytes = DibLock(dib);
  // A failed lock counts as zero bytes read, which the length comparison below turns into a free
  // and a null return.
  size_t got = bytes ? fread(bytes, 1, size_t(length), file) : 0;
  DibUnlock(dib);
  if (got != size_t(length)) {
    DibFree(dib);
    return nullptr;
  }
  return dib;
}
