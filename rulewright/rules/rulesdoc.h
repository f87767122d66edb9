// The rules document: the hub of the editor. It owns every rule base of the
// three policy kinds (0 security, 1 bandwidth, 2 compression), keeps per kind
// the selected one, an "_Active" revert copy of it, the rule bases deleted
// since the last save and a modified flag; it loads and stores the rule-base
// collections through set sources (the server or the local files), tells the
// views about changes, and ends the session with "exit-client".
#pragma once

#include <string>

#include <vector>

#include "platform/core/collections.h"
#include "platform/qt/document.h"
#include "rules/model/rulemodelhost.h"
#include "rules/objrefs.h"
#include "rules/pendingsave.h"
#include "rules/unanswered.h"

class CRuleBase;
class CNxRuleBase;
class CNxObject;
class CNxObjectCategory;
class CNxSetSource;
class CNxNotifyHandler;
class CNxUpdateDataHandler;
class CRuleBaseTab;
class NxSet;
class CNxRulesDoc;

// The command the document's reload trigger sends the main window: the
// frame marks the policy for reloading when the server says it changed.
enum : UINT { ID_TRIGGER_RELOAD = 32878 };

// What a rule grid offers the document's broadcasts; views without it are
// skipped.
// The rule-base templates and the rule-base wizard, which the wizards
// install at start-up; without them the document makes only empty rule bases.
struct RwRuleBaseTemplates {
  CRuleBase *(*createFromTemplate)(CNxRulesDoc *doc, int flag) = nullptr;
  CRuleBase *(*runTemplateWizard)(CNxRulesDoc *doc, NxSet *templateSet, int remember) = nullptr;
};
void RwSetRuleBaseTemplates(const RwRuleBaseTemplates &templates);
bool RwRuleBaseTemplatesInstalled();

class CNxRuleViewSink {
public:
  virtual ~CNxRuleViewSink() = default;
  virtual void OnRuleBaseSelected(int kind) = 0;
  virtual void InvalidateRuleRow(int row, int erase) = 0;
  virtual void InvalidateCell(int row, int column, int erase) = 0;
  virtual void SetCurrentRow(int row) = 0;
  // The rows above or at a deleted row moved: lay them out again.
  virtual void SetLayoutChanged() = 0;
  // A rule base of some kind was selected: a view that shows a whole rule
  // tree (not one tab of it) builds it again. Told before OnRuleBaseSelected.
  virtual void Reload() {}
  // The rule at row of the shown level was deleted (already gone).
  virtual void OnRuleDeleted(int) {}
};

// Hints of UpdateAllViews.
enum : LPARAM {
  NX_HINT_RULEBASE_SELECTED = 0,
  NX_HINT_RULES_CHANGED = 1,
};

class CNxRulesDoc : public CDocument {
  DECLARE_DYNCREATE(CNxRulesDoc)
public:
  static constexpr int kKinds = 3;

  CNxRulesDoc();
  ~CNxRulesDoc() override;

  // Framework overrides.
  BOOL OnNewDocument() override;
  BOOL OnSaveDocument(const char *path) override;
  // Asked before the main window closes: the save question of a writer with
  // changes, then "exit-client" to the server. FALSE keeps the window.
  BOOL SaveModified() override;
  // The program ends on a signal: the closing save question is not asked
  // (the edits are not saved) and the session still ends with "exit-client".
  void SetEndWithoutAsking() { m_endWithoutAsking = true; }
  // The program ends on a signal: unsaved work (rules, objects, the policy's
  // properties) and a save whose outcome is not known are written into a
  // recovery folder, as for a lost connection, and where (or why they could
  // not be) is said on standard error, since no box is read any more.
  // Nothing is written when nothing is unsaved or a copy of it is kept.
  void KeepUnsavedWorkOnEnd();
  // The person ends the window that holds the only copy of the work: the
  // folders are tried again, a folder asked for, and the person asked
  // before the work goes. FALSE keeps the window.
  BOOL KeepHeldWorkBeforeEnd();
  // A recovery copy of the work as it stands was written (the lost connection's).
  void SetWorkKeptAside() { m_workKeptAside = true; }
  // No folder took the lost connection's copy: the work is held only in
  // this window, until a folder takes it or the person lets it go.
  void SetWorkHeldHere() { m_workHeld = true; }
  bool IsWorkHeldHere() const { return m_workHeld && !m_workKeptAside; }
  // Whether any kind changed since it was last loaded or stored.
  BOOL IsModified() override;
  // Whether a save waits for the server's late answers: nobody knows yet
  // whether it was done.
  bool IsSaveAwaited() const { return m_pendingSave.IsAwaiting(); }
  // Whether the word that the last save went well no longer holds: the work
  // changed since, or another rule base is in front. The frame takes the
  // word off the status bar then, and forgets it.
  BOOL IsSaveReportStale();
  void ForgetSaveReport() { m_saveReported = false; }
  // Records the framework's flag only; the kinds' flags decide IsModified.
  void SetModifiedFlag(BOOL modified = TRUE) override;
  BOOL GetFrameworkModifiedFlag() const { return m_frameworkModified; }
  // 0 or the string id of the refusal: asked of the active tab of the
  // selected rule base of the active kind.
  virtual UINT GetEditRestriction(int operation, int row);

  // Start-up and loading.
  BOOL InitialLoad();
  // The log-in whose loads these were did not complete (the server closed
  // the connection): the rule bases and the session's handlers go, and the
  // next log-in's InitialLoad fills the document again.
  void ForgetCutLogin();
  // With a session: the whole user database and the keys are read now, while
  // the server is there, so that a lost connection keeps every file of the
  // policy with the unsaved edits. After each load of the store.
  void ReadWholePolicyForRecovery();
  int LoadAllRuleBases(int keepStatusHandler);
  void LoadSecurityRuleBases() { LoadKind(0); }
  void LoadBandwidthRuleBases() { LoadKind(1); }
  void LoadCompressionRuleBases() { LoadKind(2); }
  // Appends the entries of a read collection to the kind's list; returns the
  // rule base to select (null when none asked to be). flag goes to LoadFromSet.
  // An entry whose name is longer than a rule base's may be is refused with
  // a message naming it; from, the file the collection was read from, makes
  // it one of the policy's: kept as it came and written back by a save.
  CRuleBase *ParseRuleBases(int kind, NxSet *collection, int flag, const char *from = nullptr);
  // The collection of a kind as it is stored (one reference for the caller).
  NxSet *BuildCollection(int kind);
  // 1 when the destination could be opened and the collection was written.
  int StoreSecurityRuleBases() { return StoreKind(0); }
  int StoreBandwidthRuleBases() { return StoreKind(1); }
  int StoreCompressionRuleBases() { return StoreKind(2); }
  int IsLoaded() const { return m_loaded; }
  void SetLoaded(int loaded) { m_loaded = loaded; }

  // Rule-base bookkeeping. Kind 1 bandwidth, 2 compression, any other value security.
  int GetRuleBaseCount(int kind) const;
  CRuleBase *GetRuleBase(int index, int kind) const;
  // The kind of a rule base (from its class).
  static int KindOf(const CRuleBase *ruleBase);
  // A new empty rule base of the kind's class; null for a kind no area
  // installed (its entries are then kept as read).
  static CRuleBase *NewRuleBase(int kind, const char *name);
  // The set a rule base of any kind is stored as (a new set for the caller).
  static NxSet *WriteRuleBase(CRuleBase *ruleBase);
  CRuleBase *GetSelected(int kind) const;
  // The selected rule base of a kind as the rule grids see it (0 security;
  // null when none is selected or the kind has no security-style rule base).
  CNxRuleBase *GetSelectedRuleBase(int kind) const;
  CRuleBase *GetRevertCopy(int kind) const;
  int GetRemovedCount(int kind) const;
  // The name of the selected rule base of a kind; empty when none.
  CString GetSelectedRuleBaseName(int kind) const;
  // Renames the selected rule base of a kind (nothing when none is selected).
  void SetSelectedRuleBaseName(int kind, const char *name);
  // Every rule-base name a new rule base may not take, entries that could
  // not be read included.
  CRuleBaseDirectory *GetNameDirectory() { return &m_names; }

  void SetModifiedFlag(int kind, int flag);
  int GetModifiedFlag(int kind) const;
  // Marks the active kind modified and returns it.
  int SetCurrentKindModified();

  void SelectRuleBase(CRuleBase *ruleBase, int kind, int update);
  // Takes a rule base out of its kind's list; keepRemoved: the document
  // keeps it until the next save (else the caller owns it).
  void RemoveRuleBase(CRuleBase *ruleBase, int keepRemoved);
  CRuleBase *CopyRuleBase(CRuleBase *source, const char *name);
  void MakeRevertCopy(int kind);
  void RevertKind(int kind);
  // Asks "Save changes?" when a kind changed or a save's outcome is not
  // known yet. 0 when the user cancelled or a save failed (the edits stay).
  // No puts every kind back as it was last loaded or stored: the rule bases
  // made since and never stored go, and so do the objects still waiting for
  // their wizard that nothing left uses.
  int PromptSaveChanges();
  // A rule base this session made (New, a template, Save As, an import)
  // that no save has written yet; a store of its kind makes it the policy's.
  // Its kind counts as modified until then, so that the save question is
  // asked even when nothing was edited in it.
  void MarkNewRuleBase(CRuleBase *ruleBase);
  BOOL IsNewRuleBase(const CRuleBase *ruleBase) const;
  void SelectEmptyPlaceholder();
  CRuleBase *GetEmptyPlaceholder() const;
  // The template wizard's pending answer files: name + ".sav" becomes the
  // file when saved, else is deleted.
  void CommitOrderFiles(int saved);
  CWizardOrderFiles &GetOrderFiles() { return m_orderFiles; }

  // Whether the views show an installed policy instead of the editor's own.
  BOOL IsShowingInstalledPolicy() const { return m_showingInstalled; }
  void SetShowingInstalledPolicy(BOOL on) { m_showingInstalled = on; }

  // Change notifications.
  void InvalidateAllViews(int erase);
  void InvalidateRuleRow(int row, int erase);
  void InvalidateCell(int row, int column, int erase);
  void InvalidateRulesUsing(CNxObject *object);
  // Every rule row of the current tab is laid out and drawn again.
  void MarkAllRulesChanged();
  void SetCurrentRowInViews(int row);
  void DeleteRuleAt(int row);
  // After a view deleted the rule at row of the active tab: the views lay
  // out again, the views of rule trees drop its item, the active kind is
  // modified and every view is updated with hint 1.
  void RuleDeleted(int row);
  // The rules of a kind changed: every view is updated with hint 1.
  void NotifyRulesChanged(int kind);
  void OnObjectEdited(int type, CNxObject *object);
  void OnAdtrObjectChanged(CNxObject *object);
  void RebuildAutomaticRules(int flag);
  int NeedsAutoAdtrRules(CNxObject *object);
  void UpdateInterfaceTargets(CNxObject *gateway);
  // Whether the Install On cell of a rule of any rule base (not the copies
  // kept for a revert) names the interface interfaceName of gateway, in
  // either direction or both.
  int IsInterfaceInstalledOn(CNxObject *gateway, const char *interfaceName);

  // Object removal (docobjrefs.cpp). The where-used scan over this
  // document's rule bases.
  unsigned FindObjectReferences(CNxObject *object, CNxObjectCategory *category, int includeRevertCopies,
                                NxSet *result, int renameMode);
  // 1 when the object may be removed: with ask, only after Yes to the
  // message its uses call for (a refusal offers OK only). *flags gets the
  // uses with the revert copies, for RemoveObjectEverywhere.
  int ConfirmObjectRemoval(CNxObject *object, int ask, unsigned *flags);
  // Strips the object from the rules and groups named by what (the scan's
  // bits), the held copies and the users; never asks.
  void RemoveObjectEverywhere(CNxObject *object, unsigned what);

  // The permission word when InitialLoad ran.
  DWORD GetSavedPermissions() const { return m_savedPermissions; }
  CNxUpdateDataHandler *GetReloadTrigger() const { return m_reloadTrigger; }

  // Whole-policy commands (New, Save, Save As, Delete, Refresh, the implied
  // rules) and their update handlers.
  // With a rule base: names it freely (the name, else the name and 1, 2 ...)
  // and selects it, the tabs naming it at once; a name typed for the new
  // policy (New Policy's wizard or template), when free, is the one it
  // takes. 0 always.
  int OpenInstalledPolicy(CRuleBase *ruleBase);
  // 1 when the tab took the mode.
  int SetImpliedRulesMode(int kind, int tab, int mode);
  // Takes the chosen rule bases (one per kind, null: none) out of their
  // lists, kept until the next save.
  void RemoveChosenRuleBases(CRuleBase *const chosen[kKinds]);
  // Takes a rule base made from a router's access list: listed as a new
  // security rule base, selected and shown from its top.
  void AddImportedRuleBase(CRuleBase *ruleBase);
  // Scrolls every view to the top (resetCurrent: no current row either).
  void ScrollAllViewsToTop(int resetCurrent);
  void NewSecurityPolicyFlow();
  // A new security rule base from a template (flag 1) or the rule-base
  // wizard (flag 0), named and selected; null when none was made. Both run
  // what the wizards install at start-up (RwSetRuleBaseTemplates).
  CRuleBase *CreateRuleBaseFromTemplate(int flag);
  // The rule-base wizard over a wizard template: its rule base, or null.
  CRuleBase *RunTemplateWizard(NxSet *templateSet, int remember);
  afx_msg void OnRuleBaseTemplate();
  afx_msg void OnUpdateRuleBaseTemplate(CCmdUI *cmdUI);
  void NewPolicyFlow(int helpersAllowed);
  afx_msg void OnPolicyNew();
  afx_msg void OnPolicySave();
  afx_msg void OnPolicySaveAs();
  afx_msg void OnPolicyRefresh();
  afx_msg void OnImpliedRules();
  afx_msg void OnUpdatePolicyNew(CCmdUI *cmdUI);
  afx_msg void OnUpdatePolicyOpen(CCmdUI *cmdUI);
  afx_msg void OnUpdatePolicySave(CCmdUI *cmdUI);
  afx_msg void OnUpdatePolicySaveAs(CCmdUI *cmdUI);
  afx_msg void OnUpdatePolicyDelete(CCmdUI *cmdUI);
  afx_msg void OnUpdatePolicyRefresh(CCmdUI *cmdUI);
  afx_msg void OnUpdateImpliedRules(CCmdUI *cmdUI);

  // Open, Delete and the installed policies (installedpolicy.cpp).
  // Whether no rule base of kind but except (the revert copy counted, and the
  // entries that could not be read) is named exactly name.
  BOOL IsRuleBaseNameFree(const char *name, int kind, const CRuleBase *except = nullptr);
  // Shows the policy installed on target read-only, in a store of the
  // target's objects: 1, or 0 when the objects or the policy did not load.
  int LoadInstalledRuleBase(const char *target, const char *policyName);
  // The target of the installed policy shown.
  const CString &GetInstalledTarget() const { return m_installedTarget; }
  afx_msg void OnPolicyOpen();
  afx_msg void OnPolicyDelete();
  afx_msg void OnInstalledPolicies();
  afx_msg void OnUpdateInstalledPolicies(CCmdUI *cmdUI);
  // Policy > Properties: the Properties sheet (props/propsheet.h).
  afx_msg void OnProperties();
  afx_msg void OnUpdateProperties(CCmdUI *cmdUI);

  // The document's commands (new, open, save, delete, verify, view,
  // install, access lists) are the shell's: it installs their map, its
  // PolicyCommandMap (policycmds.cpp), when the application is made.
  static void SetCommandMap(const NxMsgMap *map);
  static const NxMsgMap *PolicyCommandMap();

protected:
  const NxMsgMap *GetMessageMap() const override;

private:
  class NameDirectory : public CRuleBaseDirectory {
  public:
    CNxRulesDoc *doc = nullptr;
    int GetRuleBaseCount(int kind) override;
    const char *GetRuleBaseName(int kind, int index) override;
  };
  // The where-used scan and the object removal walk every rule base of the
  // three kinds through this.
  class RuleBaseSource : public CRuleBaseSource {
  public:
    CNxRulesDoc *doc = nullptr;
    int GetRuleBaseCount(int kind) override;
    CRuleBase *GetRuleBaseAt(int kind, int index) override;
    CRuleBase *GetSelectedRuleBase(int kind) override;
    void SetKindModified(int kind) override;
    int IsKindModified(int kind) override;
    void PutKindModified(int kind, int flag) override;
    void SelectedRulesChanged(int kind) override;
  };

  NxArrayOf<CRuleBase *> m_ruleBases[kKinds];
  NxArrayOf<CRuleBase *> m_removed[kKinds];
  CRuleBase *m_selectedBase[kKinds] = {};
  CRuleBase *m_revert[kKinds] = {};
  // Entries that could not be read: written back as they came, their names taken.
  NxArrayOf<NxSet *> m_unreadable[kKinds];
  CStringArray m_unreadableNames[kKinds];
  int m_modified[kKinds] = {};
  bool m_endWithoutAsking = false;
  // A recovery copy holds the work as it stands (the lost connection's or
  // the end's), or one is being written.
  bool m_workKeptAside = false;
  bool m_keepingWork = false;
  bool m_workHeld = false;
  // The last save said it went well, with the rule bases then in front
  // (counted by their changes of selection).
  bool m_saveReported = false;
  unsigned m_selectionChanges = 0, m_selectionAtSave = 0;
  CPendingSave m_pendingSave;
  CNxRuleBase *m_installed = nullptr;
  CNxRuleBase *m_placeholder = nullptr;
  DWORD m_savedPermissions = 0;
  // The name typed in New Policy while its wizard or template makes the
  // rule base: it takes it as soon as it is selected (empty otherwise).
  CString m_typedPolicyName;
  int m_loaded = 0;
  CNxNotifyHandler *m_closeHandler = nullptr;
  CNxUpdateDataHandler *m_reloadTrigger = nullptr;
  BOOL m_showingInstalled = FALSE;
  BOOL m_frameworkModified = FALSE;
  CWizardOrderFiles m_orderFiles;
  NameDirectory m_names;
  RuleBaseSource m_source;

  // The Policy menu's Verify and View.
  void OnVerify();
  void OnUpdateVerify(CCmdUI *ui);
  void OnView();
  void OnUpdateView(CCmdUI *ui);
  // Install and Uninstall (one update handler serves both).
  void OnInstall();
  void OnUninstall();
  void OnUpdateInstall(CCmdUI *ui);
  // Install Database: the user database to targets the user picks.
  void OnInstallDatabase();
  void OnUpdateInstallDatabase(CCmdUI *ui);
  // Access Lists: a router's access list verified, viewed or imported
  // (routeracldlg.cpp).
  void OnAccessLists();
  void OnUpdateAccessLists(CCmdUI *cmdUI);

  // Never-stored rule bases of each kind, listed or removed (newrulebases.cpp).
  std::vector<CRuleBase *> m_new[kKinds];
  // Forgets a rule base about to be deleted; whether it was a new one.
  bool ForgetNewRuleBase(const CRuleBase *ruleBase);
  void ForgetNewRuleBases(int kind) { m_new[ClampKind(kind)].clear(); }
  // The answer No: the removed rule bases that were stored come back, the
  // new ones go (a new selected one gives way to the first left). Whether
  // any went.
  bool DiscardNewRuleBases();
  // Objects still waiting for their wizard, and the objects a wizard run
  // made for a rule base that went, that no rule base, group or object uses
  // any more leave the store (and the server that the run saved them to).
  void DropUnusedWizardObjects();
  // The objects the wizard run that made ruleBase brought into the store
  // (every object the store did not hold before the run's import): a
  // declined save takes them back with the rule base.
  void NoteObjectsMadeWith(CRuleBase *ruleBase);
  struct MadeObject {
    const CRuleBase *ruleBase;
    CNxObjectCategory *category;
    CString name;
    const CNxObject *object;  // compared only: it may be gone meanwhile
  };
  std::vector<MadeObject> m_madeWith;
  // What the rule bases that DiscardNewRuleBases let go had made, for
  // DropUnusedWizardObjects.
  std::vector<MadeObject> m_madeByDiscarded;

  static int ClampKind(int kind) { return kind == 1 || kind == 2 ? kind : 0; }
  // Reads the kind's rule bases. When the server's copy could not be read
  // and whyNot is given, it gets what the person is told: the server's
  // refusal, or that it did not answer.
  void LoadKind(int kind, CString *whyNot = nullptr);
  // The rule bases of a read collection become the kind's, one selected.
  void TakeRuleBases(int kind, NxSet *read);
  int StoreKind(int kind);
  // A late answer to a request of a save: its part stays stored or, refused,
  // is unsaved again; once the last one is in, the save says how it went.
  void OnLateSaveAnswer(const RwLateAnswer &answer);
  // The rule bases Delete took out, gone for good once a save stored the
  // kinds without them.
  void DropRemovedRuleBases();
  // Whether the kind has rule bases that StoreKind would write.
  int HasKindToStore(int kind) const;
  CNxSetSource *MakeSource(int kind, int forWriting);
  CString SourceName(int kind);
  void ClearUnreadable(int kind);
  // Deletes every rule base of a kind (the revert copy and the removed ones
  // too), with what the document knew of them; the selection is the caller's.
  void DropRuleBases(int kind);
  // The active tab of the active kind's selected rule base (or null).
  CRuleBaseTab *ActiveRuleTab() const;
  // Leaves an installed policy's view: the placeholder, the installed rule
  // base gone, the target store popped.
  void LeaveInstalledPolicy();
  // 1 when the kind's rule bases were read again; else the kind is let go
  // (its old rule bases name objects the reload replaced) until a later
  // Refresh reads it.
  int ReloadKindInPlace(int kind);
  // The kind's rule bases as stored, naming their objects by name (empty
  // when none): what a reload that cannot read them again puts back over
  // the objects it read.
  std::string KindText(int kind);
  // Reads the kind's rule bases into its empty list; when the server does
  // not give them, the rule bases of kept (KindText before the reload) come
  // back in front: 0, or -1 when the server refused, *refusal then its
  // reason.
  int ReloadKindOrKeep(int kind, const std::string &kept, CString *refusal);
  // A kind a reload let go, read again by the next Refresh.
  bool m_kindLetGo[kKinds] = {};
  // The Open Security Policy dialog and what the user chose in it.
  void OpenSecurityPolicyChoice();
  // Fetches the target's product statuses and loads its installed policy;
  // on a failure an editor's own rule base is selected again.
  void ShowInstalledPolicy(const char *target, const char *policy);
  CRuleBase *FirstSecurityRuleBase() const;
  CString m_installedTarget;
};
