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
const NxDlgTemplate kOperationTemplate[] = {
    {kTemplate, nullptr, WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_CENTER, 0, 0, 179, 54,
     "MS Sans Serif", 8, kOperationItems, 2}};
const NxStringResource kOperationStrings[] = {
    {115, "Can't open the source file"},
    {267, "Can't open the destination file"},
    {501, "&Close"},
    {506, "&Abort"},
    {5583, "Loading Data..."},
};

}  // namespace

void NxAddServerOperationResources() {
  NxAddDialogTemplates(kOperationTemplate, 1);
  NxAddStringTable(kOperationStrings, sizeof kOperationStrings / sizeof kOperationStrings[0]);
}
