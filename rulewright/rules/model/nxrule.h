// Rules: the base with the flag word and the common attributes, the security
// rule with its seven cells and the address-translation rule with its seven.
#pragma once

#include <cstdint>

#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "rules/model/rulecell.h"

class NxSet;
class CNxObject;
class CBitmap;
class CInterfaceTargetObj;
class CRuleBaseTab;

// Rule flag word bits.
enum : DWORD {
  NXRULE_IMPLIED = 0x1,
  NXRULE_NOT_MODIFIABLE = 0x2,
  NXRULE_PSEUDO = 0x4,
  NXRULE_NOT_COPYABLE = 0x8,
  NXRULE_BEFORE = 0x10,
  NXRULE_AFTER = 0x20,
  NXRULE_UNNUMBERED = 0x40,
  NXRULE_GLOBAL_BEFORE = 0x100,
  NXRULE_GLOBAL_AFTER = 0x200,
  NXRULE_AFTER_BEFORE_LAST = 0x400,
  // What showing and hiding the implied rules may change.
  NXRULE_IMPLIED_BITS = 0x47F,
};

// The grid's display record of one rule: 17 integers (0 needs re-layout,
// that is painting again, 1 measured, 2 height, 3 top, 4 painted as current,
// 5 number changed, 6..15 cell widths, 16 help context). The cell widths and
// the height hold while the row is measured; a changed row loses both marks,
// so that the grid measures it again when it next shows it.
struct RuleRowLayout {
  enum { kNeedsLayout = 0, kMeasured = 1, kHeight = 2, kTop = 3, kPaintedCurrent = 4, kNumberChanged = 5,
         kCellWidth = 6, kHelpContext = 16, kCount = 17 };
  int entry[kCount] = {};
  // The row's content changed: measured and painted again.
  void MarkChanged()
  {
    entry[kNeedsLayout] = 1;
    entry[kMeasured] = 0;
  }
};

// The keys of the security cells and of the address-translation cells.
enum { NXRULE_SRC, NXRULE_DST, NXRULE_SERVICES, NXRULE_ACTION, NXRULE_TRACK, NXRULE_INSTALL, NXRULE_TIME };
enum { NXADTR_SRC, NXADTR_DST, NXADTR_SERVICES, NXADTR_SRC_TRANSLATED, NXADTR_DST_TRANSLATED,
       NXADTR_SERVICES_TRANSLATED, NXADTR_INSTALL };

// What a cell of a rule says of the traffic the rule takes: the cells that
// choose the traffic (an empty one reads Any), the cell of the modules it
// installs on (empty: All), the translated cells (empty: Original), and
// the cells that say what is done with it (action, track), which choose
// nothing.
enum RuleCellRole {
  RULECELL_NONE,
  RULECELL_SOURCE,
  RULECELL_DESTINATION,
  RULECELL_SERVICE,
  RULECELL_TIME,
  RULECELL_INSTALL_ON,
  RULECELL_ORIGINAL_SOURCE,
  RULECELL_ORIGINAL_DESTINATION,
  RULECELL_ORIGINAL_SERVICE,
  RULECELL_TRANSLATED_SOURCE,
  RULECELL_TRANSLATED_DESTINATION,
  RULECELL_TRANSLATED_SERVICE,
};
// The roles of the cells of a security rule, whose order a bandwidth rule
// shares.
RuleCellRole RwSecurityCellRole(int cell);

class CNxRuleGeneral : public CObject {
  DECLARE_DYNAMIC(CNxRuleGeneral)
public:
  static constexpr int kMaxCells = 10;

  explicit CNxRuleGeneral(int cellCount = 0);
  ~CNxRuleGeneral() override;
  CNxRuleGeneral(const CNxRuleGeneral &) = delete;
  CNxRuleGeneral &operator=(const CNxRuleGeneral &) = delete;

  virtual void SetRowLayout(RuleRowLayout *layout);
  virtual void CreateRowLayout();
  // Whether the rule holds object; *onlyObject (when given) as the cell's.
  virtual int Contains(CNxObject *object, int *onlyObject);
  // What the cells that object alone fills read once it is removed: "Any"
  // (NXRULE_EMPTIED_ANY), or "Original" in a translated cell
  // (NXRULE_EMPTIED_ORIGINAL); 0 when it fills none alone.
  enum { NXRULE_EMPTIED_ANY = 0x1, NXRULE_EMPTIED_ORIGINAL = 0x2 };
  virtual int EmptiedCellValues(CNxObject *object);
  // Whether the rule's action names the object (a peer gateway, a session
  // agent or policy server, a key): the rule then cannot lose it without
  // losing what its action means.
  virtual int NamedInAction(CNxObject *) { return 0; }
  // Whether the rule's action names the object called name where the use
  // needs the object to hold need (a peer gateway of the action's scheme
  // must run that scheme).
  virtual int ActionNeeds(const char *, const char *) { return 0; }
  // Whether anything was removed.
  virtual int RemoveObject(CNxObject *object);
  virtual int UpdateInterfaceTargets(CNxObject *object);
  // What cell i says of the traffic the rule takes.
  virtual RuleCellRole CellRole(int) const { return RULECELL_NONE; }
  // The level of rules under this one (a bandwidth rule's sub-rules), or
  // null; and the name a rule of a named kind is known by (empty: it is
  // known by its number).
  virtual CRuleBaseTab *SubRuleLevel() const { return nullptr; }
  virtual CString RuleName() const { return CString(); }
  // row: the rule's index among the entries being read. 1 loaded, 0 failed.
  virtual int LoadFromSet(int row, NxSet *set, int quiet);
  // A new set (empty name) that the caller owns; the base gives an empty one.
  virtual NxSet *SaveToSet();
  // What SaveToSet does to the rule itself, without writing anything.
  virtual void PrepareSave();
  // A fresh rule becomes what LoadFromSet(row, source.SaveToSet(), quiet)
  // gives, source prepared: 1 loaded, 0 failed, -1 when this kind of rule
  // cannot (the caller goes through the set).
  virtual int LoadAsSaved(int row, CNxRuleGeneral &source, int quiet);
  virtual void WritePlaceHolderType(NxSet *set);
  virtual void WriteGlobalMarks(NxSet *set);
  virtual void SetDefaults();
  virtual int ContainsCompoundService(CNxObject *object);
  virtual void WriteComment(NxSet *set);
  virtual int ReadComment(NxSet *set);
  virtual int ReadWizardNumber(NxSet *set);
  virtual int IsImplied();
  virtual int IsUnnumbered();
  virtual int GetBlockNumber() { return m_blockNumber; }
  virtual void SetBlockNumber(int n) { m_blockNumber = n; }
  virtual void WriteBlockNumber(NxSet *set);
  virtual int ReadBlockNumber(NxSet *set);
  virtual int IsPlaceHolder() { return m_placeHolder; }
  virtual int IsGlobalRule() { return m_globalRule; }
  virtual int IsMarkedGlobalBefore() { return m_markedBefore; }
  virtual int IsMarkedGlobalAfter() { return m_markedAfter; }
  virtual void SetFlags(DWORD word) { m_flags = word; }
  virtual DWORD GetFlags() { return m_flags; }
  virtual int IsGlobalBefore() { return (m_flags & NXRULE_GLOBAL_BEFORE) ? 1 : 0; }
  virtual int IsGlobalAfter() { return (m_flags & NXRULE_GLOBAL_AFTER) ? 1 : 0; }
  // Whether a target of the rule's interface Install On cell lies within
  // target; rules that install on modules hold none.
  virtual int HoldsInterfaceTarget(CInterfaceTargetObj *target);

  void SetComment(const char *text) { m_comment = text ? text : ""; }
  const CString &GetComment() const { return m_comment; }
  // On: the flag word becomes "unnumbered" only.
  void SetPlaceHolder(int on);
  // Cells, comment and block number; never the id, flags, disabled state,
  // place-holder and global marks, wizard number or layout.
  void CopyFrom(CNxRuleGeneral *rule);

  int GetCellCount() const { return m_cellCount; }
  CRuleCell *GetCell(int i) const { return (i >= 0 && i < m_cellCount) ? m_cells[i] : nullptr; }
  RuleRowLayout *GetRowLayout() const { return m_layout; }
  WORD GetRuleId() const { return m_ruleId; }
  void SetRuleId(WORD id) { m_ruleId = id; }
  int GetDisplayNumber() const { return m_displayNumber; }
  void SetDisplayNumber(int n) { m_displayNumber = n; }
  int GetWizardNumber() const { return m_wizardNumber; }
  void SetWizardNumber(int n) { m_wizardNumber = n; }
  int IsDisabled() const { return m_disabled; }
  void SetDisabled(int disabled) { m_disabled = disabled ? 1 : 0; }
  void SetGlobalRule(int on) { m_globalRule = on ? 1 : 0; }
  void SetMarkedGlobal(int before, int after) { m_markedBefore = before ? 1 : 0; m_markedAfter = after ? 1 : 0; }
  // The cached bitmap of the painted row (the grid's); deleted with the rule.
  void SetRowBitmap(CBitmap *bitmap);
  CBitmap *GetRowBitmap() const { return m_rowBitmap; }

protected:
  // "id" and "disabled" of a rule set.
  void ReadIdAndDisabled(NxSet *set);
  // What ReadIdAndDisabled, ReadComment, ReadBlockNumber and
  // ReadWizardNumber take from the set source's WriteCommonTail wrote.
  void TakeSavedTail(const CNxRuleGeneral &source);
  // "comments", "rule_block_number", "id" and "disabled" of a rule set.
  void WriteCommonTail(NxSet *set);
  // The Install On cell writes the store's "All" target when empty.
  void PrepareInstallCell(CRuleCell *cell);
  // Whether any of the cells (indices into m_cells) holds object; with
  // onlyObject, the first cell that holds object alone answers 1 with
  // *onlyObject set, else the last holding cell's answer is left there.
  int FindInCells(const int *cells, int count, CNxObject *object, int *onlyObject);
  // Takes the object itself out of a cell, as often as it is there. A group
  // that merely holds it stays: the object leaves the group's member list
  // elsewhere, and dropping the whole group would take every other member
  // out of the rule with it. Whether anything was removed.
  static int RemoveFromCell(CRuleCell *cell, CNxObject *object);
  // A rule set without the time cell key gets one holding the store's Any
  // (a plain blue "Any" without a store), so every rule loads with a time.
  static void EnsureTimeCell(NxSet *set, const NxAtom &key);

  int m_cellCount;
  CRuleCell *m_cells[kMaxCells] = {};
  CString m_comment;
  int m_blockNumber = 1;
  int m_wizardNumber = -1;
  int m_disabled = 0;
  int m_placeHolder = 0;
  int m_globalRule = 0;
  int m_markedBefore = 0;
  int m_markedAfter = 0;
  RuleRowLayout *m_layout = nullptr;
  WORD m_ruleId = 0;
  int m_displayNumber = -1;
  DWORD m_flags = 0;
  CBitmap *m_rowBitmap = nullptr;

private:
  // The cells m_cells points at, made as one block: a large rule base makes
  // tens of thousands of rules at each load and copy.
  CRuleCell *m_cellBlock = nullptr;
};

class CNxRule : public CNxRuleGeneral {
  DECLARE_DYNCREATE(CNxRule)
public:
  CNxRule();
  RuleCellRole CellRole(int cell) const override { return RwSecurityCellRole(cell); }
  int Contains(CNxObject *object, int *onlyObject) override;
  int NamedInAction(CNxObject *object) override;
  int ActionNeeds(const char *name, const char *need) override;
  int RemoveObject(CNxObject *object) override;
  int LoadFromSet(int row, NxSet *set, int quiet) override;
  NxSet *SaveToSet() override;
  void PrepareSave() override;
  int LoadAsSaved(int row, CNxRuleGeneral &source, int quiet) override;
  void SetDefaults() override;
  int ContainsCompoundService(CNxObject *object) override;
  int IsImplied() override;
  int IsUnnumbered() override;
};

class CNxRuleAdTr : public CNxRuleGeneral {
  DECLARE_DYNCREATE(CNxRuleAdTr)
public:
  CNxRuleAdTr();
  RuleCellRole CellRole(int cell) const override;
  int Contains(CNxObject *object, int *onlyObject) override;
  int EmptiedCellValues(CNxObject *object) override;
  int RemoveObject(CNxObject *object) override;
  int LoadFromSet(int row, NxSet *set, int quiet) override;
  NxSet *SaveToSet() override;
  void PrepareSave() override;
  int LoadAsSaved(int row, CNxRuleGeneral &source, int quiet) override;
  void SetDefaults() override;
  int ContainsCompoundService(CNxObject *object) override;
  int IsImplied() override;
  int IsUnnumbered() override;
  virtual void SetAutomatic(int on) { m_automatic = on ? 1 : 0; }
  int IsAutomatic() const { return m_automatic; }

private:
  int m_automatic = 0;
};
