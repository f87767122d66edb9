// Selection criteria: each restricts one log column to a set of values, a
// range or a pattern. The criterion set ({type, is, val}) is what the
// "selections" list holds and what travels to the server; the classes below
// wrap one while it is shown or edited. Matching is the server's: nothing
// here ever tests a record.
#pragma once

#include "common/nxbaseobj.h"
#include "platform/core/cstring.h"

class CAuditraListColumn;
class CNxColumnLayout;
class CNxObjectCategory;
class NxSet;

class CSelectionCriteria : public CNxObject {
  DECLARE_DYNCREATE(CSelectionCriteria)
public:
  ~CSelectionCriteria() override;

  const char *GetName() override { return m_title; }
  CBitmap *GetBitmap(int) override { return m_bitmap; }
  // Runs the class's dialog: 0 after Apply or Remove (the absent flag says
  // which), 2 after Cancel.
  int Edit() override;

  // Column title and "Selection Criterion": every criterion dialog's caption.
  virtual CString GetCaption();
  // The description ("Any" when empty) as item text; its extent.
  virtual CSize DrawDescription(CDC *dc, const RECT *rect, DWORD flags);
  virtual void ClearValues();
  virtual bool IsEmpty();
  virtual void Describe(CString &out);
  virtual CString GetInclusionText();
  virtual void InitFromColumn(CAuditraListColumn *column, UINT anyTextId);
  virtual void SetAbsent(bool absent) { m_absent = absent; }

  bool IsAbsent() const { return m_absent; }
  CAuditraListColumn *GetColumn() const { return m_column; }
  const CString &GetTitle() const { return m_title; }
  // Whether `is` asks for the values (absent or anything but "0" does).
  bool IsIncluded();
  // The value group, created ({type group}) when asked to.
  NxSet *GetValues(bool create);

protected:
  // The names of the value group's list entries, ", " between them.
  void JoinEntryNames(CString &out);
  // The dialog of the class: its DoModal result (IDOK, 1001 Remove, IDCANCEL).
  virtual INT_PTR RunDialog();

  bool m_absent = false;
  CBitmap *m_bitmap = nullptr;
  CString m_title;
  CString m_anyText;
  CAuditraListColumn *m_column = nullptr;
};

// A criterion over objects of the store: its dialog offers the objects of
// its source category and patterns typed by hand.
class CSelCriteriaObjSelect : public CSelectionCriteria {
  DECLARE_DYNCREATE(CSelCriteriaObjSelect)
public:
  void Describe(CString &out) override;
  CString GetInclusionText() override;

  // The category the dialog offers (null without a store). Found when the
  // dialog runs, not before: the users come from the server.
  CNxObjectCategory *GetObjectSource() const { return m_source; }
  // The store's category index of the source when stored entries whose
  // object is gone may be rebuilt into it; -1 when they may not.
  virtual int RebuildCategory() const { return -1; }

protected:
  INT_PTR RunDialog() override;
  virtual CNxObjectCategory *FindSource();

  CNxObjectCategory *m_source = nullptr;
};
class CSelCriteriaNetObj : public CSelCriteriaObjSelect {
  DECLARE_DYNCREATE(CSelCriteriaNetObj)
public:
  int RebuildCategory() const override;
protected:
  CNxObjectCategory *FindSource() override;
};
class CSelCriteriaServiceObj : public CSelCriteriaObjSelect {
  DECLARE_DYNCREATE(CSelCriteriaServiceObj)
public:
  int RebuildCategory() const override;
protected:
  CNxObjectCategory *FindSource() override;
};
class CSelCriteriaUserObj : public CSelCriteriaObjSelect {
  DECLARE_DYNCREATE(CSelCriteriaUserObj)
protected:
  // The users at the fullest level: users, groups and external groups.
  CNxObjectCategory *FindSource() override;
};

class CSelCriteriaRange : public CSelectionCriteria {
  DECLARE_DYNCREATE(CSelCriteriaRange)
public:
  void Describe(CString &out) override;
protected:
  INT_PTR RunDialog() override;
};
class CSelCriteriaDate : public CSelCriteriaRange {
  DECLARE_DYNCREATE(CSelCriteriaDate)
protected:
  INT_PTR RunDialog() override;
};
class CSelCriteriaTime : public CSelCriteriaRange {
  DECLARE_DYNCREATE(CSelCriteriaTime)
protected:
  INT_PTR RunDialog() override;
};
class CSelCriteriaTimeElapsed : public CSelCriteriaRange {
  DECLARE_DYNCREATE(CSelCriteriaTimeElapsed)
protected:
  INT_PTR RunDialog() override;
};

class CSelCriteriaInfoObj : public CSelectionCriteria {
  DECLARE_DYNCREATE(CSelCriteriaInfoObj)
public:
  void Describe(CString &out) override;
protected:
  INT_PTR RunDialog() override;
};

class CSelCriteriaNotImplemented : public CSelectionCriteria {
  DECLARE_DYNCREATE(CSelCriteriaNotImplemented)
public:
  void Describe(CString &out) override { out = "Not implemented"; }
  // "Cannot edit this criteria", and nothing changes.
  int Edit() override;
};

class CSelCriteriaValueSelect : public CSelectionCriteria {
  DECLARE_DYNCREATE(CSelCriteriaValueSelect)
public:
  void Describe(CString &out) override;
  CString GetInclusionText() override;
protected:
  INT_PTR RunDialog() override;
};
class CSelCriteriaValueOtherSelect : public CSelCriteriaValueSelect {
  DECLARE_DYNCREATE(CSelCriteriaValueOtherSelect)
protected:
  INT_PTR RunDialog() override;
};
class CSelCriteriaInterface : public CSelCriteriaValueSelect {
  DECLARE_DYNCREATE(CSelCriteriaInterface)
protected:
  INT_PTR RunDialog() override;
};

// The class a column's `selection_type` asks for (exact case; anything else
// is not implemented).
const CRuntimeClass *SelectionCriterionClass(const char *selectionType);

// A criterion for column over a deep copy of criterion (or over a new set
// "New" {type = the column's name}); 0 when criterion names another column.
int CreateColumnCriterion(CAuditraListColumn *column, NxSet *criterion, CSelectionCriteria **out);
// Runs the column's criterion dialog. 1 when the user applied or removed:
// *out is then the new set (one reference for the caller) or null for a
// removal; 0 on Cancel or when no criterion could be made.
int EditColumnCriterion(CAuditraListColumn *column, NxSet **out, NxSet *criterion);
// Renames the entries of selections "srule_1" .. "srule_n" in order.
void RenumberSelections(NxSet *selections);
