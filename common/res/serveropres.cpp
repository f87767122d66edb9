#include "common/res/serveropres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"

namespace {

constexpr UINT kTemplate = 224;

const NxDlgItem kOperationItems[] = {
    {1106, NX_CTL_STATIC, "Operation DescriptionText", SS_LEFT, 7, 7, 165, 20},
    {1105, NX_CTL_BUTTON, "&Abort", BS_PUSHBUTTON, 64, 33, 50, 14},
};
const NxDlgItem kReportItems[] = {
    {1107, NX_CTL_EDIT, "", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER, 7, 7, 282, 118},
    {1105, NX_CTL_BUTTON, "&Close", BS_PUSHBUTTON, 123, 133, 50, 14},
};
const NxDlgItem kTransferItems[] = {
    {1106, NX_CTL_STATIC, "Copying", SS_LEFT, 7, 7, 165, 10},
    {1318, NX_CTL_PROGRESS, "", WS_BORDER, 7, 19, 165, 10},
    {1319, NX_CTL_BUTTON, "&Abort", BS_PUSHBUTTON, 64, 33, 50, 14},
};
const NxDlgTemplate kOperationTemplate[] = {
    {kTemplate, nullptr, WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_CENTER, 0, 0, 179, 54,
     "MS Sans Serif", 8, kOperationItems, 2},
    {225, "Report Title", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 296,
     154, "MS Sans Serif", 8, kReportItems, 2},
    {320, nullptr, WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_CENTER, 0, 0, 179, 54, "MS Sans Serif", 8,
     kTransferItems, 3}};
const NxStringResource kOperationStrings[] = {
    {115, "Can't open the source file"},
    {254, "Getting Version ..."},
    {267, "Can't open the destination file"},
    {259, "No response from server!"},
    {269, "Copy Done"},
    {501, "&Close"},
    {506, "&Abort"},
    {5583, "Loading Data..."},
};

}  // namespace

// Each table is added only when missing, so every caller may ask: strings and
// templates can be cleared apart from each other.
void NxAddServerOperationResources() {
  if (!NxFindDialogTemplate(kOperationTemplate[0].id))
    NxAddDialogTemplates(kOperationTemplate, sizeof kOperationTemplate / sizeof kOperationTemplate[0]);
  // Row by row: a program that words one of these ids its own way (the log
  // viewer's 115) keeps its text and still gets the others.
  NxAddMissingStrings(kOperationStrings, sizeof kOperationStrings / sizeof kOperationStrings[0]);
}
