// The Options sheet of the log view: one General page over the selection's
// "options" set (the four display and filtering switches the user edits).
#pragma once

#include "common/nxprop.h"

class CAuditraOptions : public CNxPropertySheet {
  DECLARE_DYNAMIC(CAuditraOptions)
public:
  CAuditraOptions(UINT captionId, CWnd *parent = nullptr, UINT selectPage = 0);
  CAuditraOptions(const char *caption, CWnd *parent = nullptr, UINT selectPage = 0);
};

// Dialog 152: the check boxes of apply_selections, hide_repeat,
// show_null_match and resolve. The page exchanges with its `set`.
class CAuditraGeneralPage : public CNxPropertyPage {
public:
  CAuditraGeneralPage() : CNxPropertyPage(152) {}

protected:
  void DoDataExchange(CDataExchange *dx) override;
};

// The page's template.
void AuditraInstallOptionsResources();
