// Rule bases: a named policy of one kind with up to four tabs of rules. The
// security rule base has the security and the address-translation tab and
// the program-wide rule clipboards. Also the name check for new rule bases
// and the bitmap-file reader of the template chooser.
#pragma once

#include <cstdio>
#include <functional>

#include "common/dibutil.h"
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "rules/model/ruletab.h"

class NxSet;
class CNxObject;
class CRuleBaseDirectory;

class CRuleBase : public CObject {
  DECLARE_DYNAMIC(CRuleBase)
public:
  static constexpr int kMaxTabs = 4;

  CRuleBase() = default;
  explicit CRuleBase(const char *name) : m_name(name ? name : "") {}
  ~CRuleBase() override;
  CRuleBase(const CRuleBase &) = delete;
  CRuleBase &operator=(const CRuleBase &) = delete;

  virtual void RemoveObjectFromClipboard(CNxObject *object);
  virtual int IsClipboardEmpty();
  virtual int AnyTabStatus();
  // The number of rules changed.
  virtual int RemoveObject(CNxObject *object);
  virtual int UpdateInterfaceTargets(CNxObject *object);
  // Whether removing object would leave an Install On cell of a rule empty
  // (every entry it holds is object or lies within it), so that the rule
  // would widen to every target. The security rules are checked by the
  // where-used scan itself; other kinds answer here.
  virtual int IsOnlyInstallTarget(CNxObject *) { return 0; }
  virtual int PasteRule(int position);
  virtual void CopyRule(int row);

  int InsertNewRule(int position, int tab);
  int InsertNewRuleAfter(int row, int tab) { return InsertNewRule(row + 1, tab); }
  int AddNewRuleAtTop(int tab);
  int AddNewRuleAtBottom(int tab);
  int PasteRuleAfter(int row) { return PasteRule(row + 1); }
  int PasteRuleAtTop() { return PasteRule(0); }
  int PasteRuleAtBottom();
  void DeleteRule(int row);
  CNxRuleGeneral *GetRule(int tab, int row);
  // Every tab loads even after one failed; 1 only when all did.
  int LoadFromSet(NxSet *set, int quiet);
  // A new set named after the rule base (owned by the caller).
  NxSet *SaveToSet();
  // A fresh rule base becomes what LoadFromSet(source->SaveToSet(), quiet)
  // makes of it, source changed as that save changes it, without the set
  // in between when every tab can. LoadFromSet's answer.
  int LoadAsSaved(CRuleBase *source, int quiet);
  // With result: "rulebase" -> set named after the rule base -> "tab" ->
  // set named after the tab title -> "rule" entries.
  int FindObjectUse(CNxObject *object, NxSet *result);
  int FindCompoundServiceUse(CNxObject *object, NxSet *result);
  // The rules whose action names the object called name where the use
  // needs the object to hold need (CRuleBaseTab::FindActionNeeding), in
  // the same form.
  int FindActionNeeding(const char *name, const char *need, NxSet *result);
  void ResetRuleLayouts();
  void ResetRuleLayouts(int tab);
  // ResetRuleLayouts right after LoadFromSet or LoadAsSaved (see the tabs').
  void ResetRuleLayoutsAfterLoad();
  int UpdateAutomaticRules();
  void UpdateAutomaticRules(int tab);
  // Deletes the rule a wizard made, named by "rule_type" and "rule_wiznum".
  int RemoveWizardRule(NxSet *description);

  const CString &GetName() const { return m_name; }
  void SetName(const char *name) { m_name = name ? name : ""; }
  int GetTabCount() const { return m_tabCount; }
  CRuleBaseTab *GetTab(int tab) const { return (tab >= 0 && tab < m_tabCount) ? m_tabs[tab] : nullptr; }
  UINT GetTabTitle(int tab) const { return (tab >= 0 && tab < m_tabCount) ? m_titles[tab] : 0; }

protected:
  // Takes the tab.
  void AddTab(CRuleBaseTab *tab, UINT title);
  CRuleBaseTab *ActiveTab();
  // Asks each of the first tabs tabs (scanTab(tab, the tab's entry or
  // null)); with result, adds the rule base's entry when any answered.
  int Scan(const std::function<int(CRuleBaseTab *, NxSet *)> &scanTab, NxSet *result, int tabs);

  CString m_name;
  int m_tabCount = 0;
  CRuleBaseTab *m_tabs[kMaxTabs] = {};
  UINT m_titles[kMaxTabs] = {};
};

class CNxRuleBase : public CRuleBase {
  DECLARE_DYNAMIC(CNxRuleBase)
public:
  CNxRuleBase();
  explicit CNxRuleBase(const char *name);

  void RemoveObjectFromClipboard(CNxObject *object) override;
  int IsClipboardEmpty() override;
  int PasteRule(int position) override;
  void CopyRule(int row) override;

  CNxRuleTab *GetSecurityTab() const { return static_cast<CNxRuleTab *>(m_tabs[0]); }
  CNxRuleAdTrTab *GetAdTrTab() const { return static_cast<CNxRuleAdTrTab *>(m_tabs[1]); }
  // Appends the global rules from the server to the security tab: 0, -1
  // without a session, -2 when the request or the load failed (nothing is
  // appended then).
  int LoadGlobalRules();

  // The clipboard rule of a tab (0 security, 1 address translation).
  static CNxRuleGeneral *GetClipboardRule(int tab);
  static void ClearClipboards();

private:
  void CreateTabs();
};

// The longest name a rule base may have, typed or read.
inline constexpr int RW_RULEBASE_NAME_MAX = 31;

// Whether a new rule base of kind may take name; shows the first failed
// check's message.
BOOL ValidateRuleBaseName(CRuleBaseDirectory *document, const char *name, int kind);

// Largest bitmap file the template chooser reads.
constexpr long NX_MAX_DIB_FILE = 32L * 1024 * 1024;
// The packed DIB behind the 14-byte header of an opened bitmap file, read
// from the current position; null unless the header reads whole, starts with
// "BM" and the rest (bounded by NX_MAX_DIB_FILE) reads whole.
HDIB ReadDibFromFile(FILE *file);
