// The Current Selection Criteria dialog: lists every criterion of the
// selection with its description, lets the user edit, delete or clear them
// all, and rewrites the selection on OK.
#pragma once

#include <vector>

#include "common/nxobjlist.h"
#include "platform/qt/dialog.h"

class CAuditraColumnLayout;
class CSelectionCriteria;
class NxSet;

// Each row: the column title, then the criterion's description 90 pixels
// further right. The list owns the criteria it lists.
class CSelectionCriteriaListbox : public CNxObjListbox {
public:
  static constexpr int kDescriptionOffset = 90;

  ~CSelectionCriteriaListbox() override;
  CSelectionCriteria *CriterionAt(int index) const;
  // Removes the item and deletes its criterion.
  void DeleteItem(int index);
  void DeleteAll();
  // Forgets the widest description and repaints everything.
  void Reset();
  int GetExtent() const { return m_extent; }
  // Lists the criterion under text and takes it over; false (criterion
  // deleted) when the box refused the item.
  bool AddCriterion(CSelectionCriteria *c, const char *text);

  void DrawItem(LPDRAWITEMSTRUCT dis) override;

private:
  int m_extent = 0;
  // Every listed criterion, so that none outlives the box even when its
  // window has gone first.
  std::vector<CSelectionCriteria *> m_owned;
};

class CSelectionCriteriaDlg : public CDialog {
public:
  CSelectionCriteriaDlg(NxSet *selections, CAuditraColumnLayout *layout);

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnEdit();
  void OnDelete();
  void OnClearAll();
  void OnSelChange();
  void UpdateButtons();
  DECLARE_MESSAGE_MAP()

private:
  NxSet *m_selections;
  CAuditraColumnLayout *m_layout;
  CSelectionCriteriaListbox m_list;
};
