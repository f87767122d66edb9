// Pictures of the bandwidth rule tree: a rule and the Default
// rule, each in a plain and a selected form (fuchsia is transparent).
#include "bandwidth/qdtreectrl.h"
#include "bandwidth/rulenamedlg.h"
#include "platform/core/strtable.h"
#include "platform/qt/bitmaps.h"

namespace {

// A rule: three bars, the shares of one link.
const char k461[] =
    "dddddddddddddddd"
    "dddddddddddddddd"
    "d44444444444444d"
    "d4cccccccccccc4d"
    "d44444444444444d"
    "dddddddddddddddd"
    "d444444444dddddd"
    "d4cccccccc4ddddd"
    "d444444444dddddd"
    "dddddddddddddddd"
    "d44444dddddddddd"
    "d4cccc4ddddddddd"
    "d44444dddddddddd"
    "dddddddddddddddd"
    "dddddddddddddddd"
    "dddddddddddddddd";
// The rule selected: the bars lit.
const char k462[] =
    "dddddddddddddddd"
    "dddddddddddddddd"
    "d44444444444444d"
    "d4bbbbbbbbbbbb4d"
    "d44444444444444d"
    "dddddddddddddddd"
    "d444444444dddddd"
    "d4bbbbbbbb4ddddd"
    "d444444444dddddd"
    "dddddddddddddddd"
    "d44444dddddddddd"
    "d4bbbb4ddddddddd"
    "d44444dddddddddd"
    "dddddddddddddddd"
    "dddddddddddddddd"
    "dddddddddddddddd";
// The Default rule: what is left over, one full grey bar under a line.
const char k463[] =
    "dddddddddddddddd"
    "dddddddddddddddd"
    "d00000000000000d"
    "d07777777777770d"
    "d07777777777770d"
    "d07777777777770d"
    "d00000000000000d"
    "dddddddddddddddd"
    "d00000000000000d"
    "d07777777777770d"
    "d07777777777770d"
    "d07777777777770d"
    "d00000000000000d"
    "dddddddddddddddd"
    "dddddddddddddddd"
    "dddddddddddddddd";
// The Default rule selected.
const char k464[] =
    "dddddddddddddddd"
    "dddddddddddddddd"
    "d00000000000000d"
    "d0bbbbbbbbbbbb0d"
    "d0bbbbbbbbbbbb0d"
    "d0bbbbbbbbbbbb0d"
    "d00000000000000d"
    "dddddddddddddddd"
    "d00000000000000d"
    "d0bbbbbbbbbbbb0d"
    "d0bbbbbbbbbbbb0d"
    "d0bbbbbbbbbbbb0d"
    "d00000000000000d"
    "dddddddddddddddd"
    "dddddddddddddddd"
    "dddddddddddddddd";

const NxBitmapResource kBitmaps[] = {
    {"461", 16, 16, 4, k461, nullptr},
    {"462", 16, 16, 4, k462, nullptr},
    {"463", 16, 16, 4, k463, nullptr},
    {"464", 16, 16, 4, k464, nullptr},
};

}  // namespace

void RwAddQDTreeResources()
{
  // The refusal of a label edit is the Rule Name dialog's.
  RwAddRuleNameResources();
  if (!NxFindBitmap("464"))
    NxAddBitmapTable(kBitmaps, sizeof kBitmaps / sizeof kBitmaps[0]);
}
