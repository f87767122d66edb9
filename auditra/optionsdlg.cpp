/*
 * Ties the check boxes of dialog 152 to the option texts in the page's set, and supplies the
 * template they are laid out from. The page knows that template only by its number, so it must be
 * registered before the page is shown.
 */
#include "auditra/optionsdlg.h"

#include "common/nxx.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

IMPLEMENT_DYNAMIC(CAuditraOptions, CNxPropertySheet)

CAuditraOptions::CAuditraOptions(UINT captionId, CWnd *parent, UINT selectPage)
    : CNxPropertySheet(captionId, parent, selectPage, 0)
{
}

CAuditraOptions::CAuditraOptions(const char *caption, CWnd *parent, UINT selectPage)
    : CNxPropertySheet(caption, parent, selectPage, 0)
{
}

// The control numbers must match those in kGeneral; a ticked box stands for the text "true", a
// cleared one for "false".
void CAuditraGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxDataExchange x(dx, set, this);
  x.DDX_CheckBool(1024, "apply_selections", "true", "false");
  x.DDX_CheckBool(1026, "hide_repeat", "true", "false");
  x.DDX_CheckBool(1025, "show_null_match", "true", "false");
  x.DDX_CheckBool(1029, "resolve", "true", "false");
}

namespace {

#define NX_CHECK(id, text) {id, NX_CTL_BUTTON, text, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, 0}
#define NX_GROUP(id, text) {id, NX_CTL_BUTTON, text, BS_GROUPBOX | WS_GROUP, 0, 0, 0, 0}

const NxDlgItem kGeneral[] = {
    NX_GROUP(IDC_STATIC, "Selection mode"),
    NX_CHECK(1024, "&Apply Selection Criteria"),
    NX_GROUP(IDC_STATIC, "Lines"),
    NX_CHECK(1026, "&Hide Repeating Lines"),
    NX_CHECK(1025, "&Show Null Matches"),
    NX_GROUP(1028, "Resolving"),
    NX_CHECK(1029, "&Resolve Addresses"),
};

// The item count is computed from kGeneral, so a row added there needs no change here.
const NxDlgTemplate kDialogs[] = {
    {152, "General", WS_CHILD, 0, 0, 0, 0, nullptr, 8, kGeneral, sizeof kGeneral / sizeof kGeneral[0]},
};

}  // namespace

void AuditraInstallOptionsResources() { NxAddDialogTemplates(kDialogs, sizeof kDialogs / sizeof kDialogs[0]); }
