// The rules document: the hub through which the editor loads, selects and
// stores the rule bases of the policy kinds. For now it holds what the shell
// needs of it: the names of the selected rule bases (the tab titles), the
// installed-policy flag, and the close-time question with the session's
// "exit-client".
#pragma once

#include "platform/qt/document.h"

class CRuleBase;
class CNxRuleBase;

class CNxRulesDoc : public CDocument {
  DECLARE_DYNCREATE(CNxRulesDoc)
public:
  CNxRulesDoc();
  ~CNxRulesDoc() override;

  // Loads the rule bases of the available policy kinds after the objects
  // database; FALSE ends the program's start-up.
  BOOL InitialLoad();

  // The name of the selected rule base of a policy kind (0 security, 1
  // bandwidth, 2 compression); empty when none is selected.
  CString GetSelectedRuleBaseName(int kind) const;
  void SetSelectedRuleBaseName(int kind, const char *name);
  // Whether the views show an installed policy instead of the editor's own.
  BOOL IsShowingInstalledPolicy() const { return m_showingInstalled; }
  void SetShowingInstalledPolicy(BOOL on) { m_showingInstalled = on; }
  // The selected rule base of a kind as the rule grids see it (0 security;
  // null when none is selected or the kind has no security-style rule base).
  CNxRuleBase *GetSelectedRuleBase(int kind) const;
  // The rules of a kind changed: every view is updated with hint 1.
  void NotifyRulesChanged(int kind);
  // Every rule row of the current tab is laid out and drawn again.
  void MarkAllRulesChanged();

  // Asked before the main window closes: the save question of a writer with
  // changes, then "exit-client" to the server. FALSE keeps the window.
  BOOL SaveModified() override;
  // Saves the objects database (the store's own save); the rule bases join
  // it with the rule grid.
  BOOL OnSaveDocument(const char *path) override;

private:
  CString m_selected[3];
  CRuleBase *m_selectedBase[3] = {};
  BOOL m_showingInstalled = FALSE;
};
