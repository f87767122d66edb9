// The compression rule grid: the rules of the selected compression rule
// base, with the Action popup that switches a rule between Compress and
// Don't Compress and the properties dialogs of a rule.
#pragma once

#include "rules/rulesview.h"

class CBitmap;
class CCMRule;

// Commands of the Action popup.
enum : UINT {
  ID_CM_COMPRESS = 5000,
  ID_CM_DONT_COMPRESS = 5001,
  ID_CM_SEPARATOR = 5002,
  ID_CM_EDIT_PROPERTIES = 5003,
};

class CCMRulesView : public CNxRulesView {
  DECLARE_DYNCREATE(CCMRulesView)
public:
  CCMRulesView();
  ~CCMRulesView() override;

  int GetActiveRuleBaseIndex() override { return 2; }
  // Shows the compression rule base the document has selected.
  void OnInitialUpdate() override;
  // The compression write bit of the store's permissions.
  BOOL HasWritePermission() override;
  void CreateColumns() override;

  // The owner-drawn items of the Action popup: both as wide as the wider
  // text, 32 high; drawn as the Action cell draws them, greyed without the
  // write permission.
  void OnMeasureItem(LPMEASUREITEMSTRUCT mis);
  void OnDrawItem(LPDRAWITEMSTRUCT dis);
  // The current row's rule is compressed (or not); the policy is modified.
  void OnCompress();
  void OnDontCompress();
  void OnEditProperties();
  // Runs "Compression Rule Properties" for rule; OK takes the values over
  // and marks the policy modified when they changed.
  void EditProperties(CCMRule *rule);

  CCMRule *GetCMRule(int row);
  // The picture of the flag: 467 Compress, 468 Don't Compress.
  CBitmap *ActionBitmap(int compress) const { return compress ? m_compress : m_dontCompress; }

private:
  void SetCompress(int compress);
  void MarkModified();

  CBitmap *m_compress = nullptr;
  CBitmap *m_dontCompress = nullptr;

  DECLARE_MESSAGE_MAP()
};

// The text of the flag: 61776 "Compress" or 61777 "Don't Compress".
CString CMActionText(int compress);
