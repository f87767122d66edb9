// The criterion dialogs: one per kind of criterion, each reading the
// criterion's own set, letting the user choose "in" or "not in" and the
// values, range or pattern, and writing `is` and `val` back on Apply. Remove
// ends a dialog with kRemoveResult without writing.
#pragma once

#include <vector>

#include "common/nxobjlist.h"
#include "platform/qt/dialog.h"

class CSelectionCriteria;
class CSelCriteriaObjSelect;
class CNxMenuObj;
class CNxObject;
class NxSet;

inline constexpr INT_PTR kRemoveResult = 1001;

class CCriterionDlg : public CDialog {
public:
  CCriterionDlg(UINT templateId, CSelectionCriteria *criterion);

protected:
  BOOL OnInitDialog() override;
  // The inclusion radio pair (1003 / 1014) to and from `is`.
  void ExchangeInclusion(CDataExchange *dx);
  // The criterion's value group, created when missing.
  NxSet *Values();
  // Removes every list entry (empty key) of the value group.
  void ClearListEntries();
  // The first list entries' names, at most max of them.
  std::vector<CString> ListEntryNames(size_t max);
  afx_msg void OnRemove();
  DECLARE_MESSAGE_MAP()

  CSelectionCriteria *m_criterion;
};

// 130: a pattern.
class CInfoSelectionDlg : public CCriterionDlg {
public:
  explicit CInfoSelectionDlg(CSelectionCriteria *c);
protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
};

// 131: a range of entry numbers.
class CEntryNumberSelectionDlg : public CCriterionDlg {
public:
  explicit CEntryNumberSelectionDlg(CSelectionCriteria *c);
protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
};

// 228: a range of dates, month/day/year.
class CDateRangeSelectionDlg : public CCriterionDlg {
public:
  explicit CDateRangeSelectionDlg(CSelectionCriteria *c);
protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
};

// 229: a range of times of day, or of elapsed times (any number of hours).
class CTimeSelectionDlg : public CCriterionDlg {
public:
  CTimeSelectionDlg(CSelectionCriteria *c, bool elapsed);
protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
private:
  bool m_elapsed;
};

// 226 (and 230 with three free texts): the column's values, checked.
class CSelectValuesDlg : public CCriterionDlg {
public:
  CSelectValuesDlg(CSelectionCriteria *c, bool others);
  ~CSelectValuesDlg() override;
protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
private:
  // The value's name in the column's value list.
  const char *ValueName(size_t index) const;

  bool m_others;
  CNxObjSelectListbox m_list;
  std::vector<CNxMenuObj *> m_values;
  std::vector<CString> m_names;
};

// 1009: up to four interfaces, each inbound, outbound or both.
class CInterfaceSelectionDlg : public CCriterionDlg {
public:
  explicit CInterfaceSelectionDlg(CSelectionCriteria *c);
protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
};

// 133: objects of the criterion's source category, and patterns typed by
// hand (value objects of type "empty" that belong to no category: the dialog
// owns them).
class CNetObjSelectionDlg : public CCriterionDlg {
public:
  explicit CNetObjSelectionDlg(CSelCriteriaObjSelect *c);
  ~CNetObjSelectionDlg() override;

  // Adds the object named by edit 1057, or a pattern of that text.
  void AddObjectFromEdit();

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  afx_msg void OnAdd();
  afx_msg void OnRemoveSelected();
  afx_msg void OnAvailableChange();
  afx_msg void OnSelectedChange();
  afx_msg void OnNameChange();
  DECLARE_MESSAGE_MAP()

private:
  // A new pattern value object of that text, owned by the dialog.
  CNxObject *MakePattern(NxSet *set);
  void DeletePattern(CNxObject *object);
  // Lists object in 1006 unless it is there already; whether it was added.
  bool Select(CNxObject *object);
  void UpdateButtons();

  CSelCriteriaObjSelect *m_objCriterion;
  CNxObjListbox m_available;
  CNxObjListbox m_selected;
  std::vector<CNxObject *> m_patterns;
};

// The dialog templates and strings of the criterion dialogs.
void AuditraInstallCriterionResources();
