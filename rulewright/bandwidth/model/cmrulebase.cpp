/*
 * Ties one tab of compression rules to the general rule base and keeps a single clipboard rule for
 * the whole program. Copy and paste both go through the tab, which makes the copies, so the
 * clipboard and a policy do not share a rule. NxInstallCompressionRuleBases registers how such a
 * rule base is made and how the state shared between them is dropped.
 */
#include "bandwidth/model/cmrulebase.h"

#include "bandwidth/model/cmdefaults.h"
#include "bandwidth/model/cmrule.h"
#include "bandwidth/model/cmruletab.h"
#include "bandwidth/model/ifinstallon.h"
#include "bandwidth/model/qdmodelstrings.h"
#include "rules/model/rulebasekinds.h"
#include "rules/model/rulecell.h"

IMPLEMENT_DYNCREATE(CCMRuleBase, CRuleBase)

namespace {
CCMRule *g_clipboard = nullptr;
}  // namespace

CCMRuleBase::CCMRuleBase() { CreateTab(); }
CCMRuleBase::CCMRuleBase(const char *name) : CRuleBase(name) { CreateTab(); }

void CCMRuleBase::CreateTab() {
  NxQDModelEnsureStrings();
  NxUseRateUnitsForTargetLabels();
  AddTab(new CCMRuleTab, 278);
}

// Relies on CreateTab, called by both constructors, having put a CCMRuleTab in as tab 0.
CCMRuleTab *CCMRuleBase::GetCMTab() const { return static_cast<CCMRuleTab *>(m_tabs[0]); }

CCMRule *CCMRuleBase::GetClipboardRule() { return g_clipboard; }

void CCMRuleBase::ClearClipboard() {
  delete g_clipboard;
  // Must be null again: IsClipboardEmpty tests this pointer and the next CopyRule hands it on to
  // be deleted.
  g_clipboard = nullptr;
}

void CCMRuleBase::RemoveObjectFromClipboard(CNxObject *object) {
  if (g_clipboard) g_clipboard->RemoveObject(object);
}

int CCMRuleBase::IsClipboardEmpty() { return g_clipboard ? 0 : 1; }

int CCMRuleBase::PasteRule(int position) {
  if (!g_clipboard) return -1;
  return GetCMTab()->InsertRuleCopy(position, g_clipboard);
}

void CCMRuleBase::CopyRule(int row) {
  // The tab takes a reference to a base class pointer, hence the local. It deletes the old rule
  // and puts the copy in its place; when row names no rule the slot, and so the clipboard, stays
  // as it was.
  CNxRuleGeneral *slot = g_clipboard;
  GetCMTab()->CopyRule(row, slot);
  g_clipboard = static_cast<CCMRule *>(slot);
}

int CCMRuleBase::IsOnlyInstallTarget(CNxObject *object) {
  CCMRuleTab *tab = GetCMTab();
  for (int row = 0; object && row < tab->GetRuleCount(); ++row) {
    CRuleCell *cell = tab->GetCMRule(row)->GetCell(CMRULE_INSTALL);
    int count = cell ? cell->GetCount() : 0;
    // An empty cell stands for every gateway, so it does not count as holding object alone.
    int all = count > 0;
    for (int i = 0; all && i < count; ++i) {
      CNxObject *held = cell->GetAt(i);
      all = held && held->IsSameObject(object);
    }
    if (all) return 1;
  }
  return 0;
}

void NxInstallCompressionRuleBases() {
  // As the bandwidth rules: numbered from the program's own start.
  CCMRule::SetNextRuleId(0);
  NxRuleBaseKind kind;
  kind.ruleBaseClass = RUNTIME_CLASS(CCMRuleBase);
  kind.make = [](const char *name) -> CRuleBase * { return new CCMRuleBase(name); };
  // The clipboard and the defaults belong to the policy being edited.
  kind.clearShared = [] {
    CCMRuleBase::ClearClipboard();
    // With the defaults gone, the next tab loaded takes them from its own "preferences".
    ClearCompressionDefaults();
  };
  NxSetRuleBaseKind(2, kind);
}
