#include "rules/res/rwanswerres.h"

#include "platform/core/strtable.h"

namespace {

const NxStringResource kAnswerStrings[] = {
    {IDS_SAVE_NOT_KNOWN, "No answer from the server yet: whether the policy was saved is not known."},
    {IDS_OBJECT_SAVE_NOT_KNOWN,
     "No answer from the server: whether it saved %1 is not known.\nThe change is kept here and is saved with the "
     "policy; when the server answers, the status bar says what it did."},
    {IDS_OBJECT_REMOVAL_NOT_KNOWN,
     "No answer from the server: whether it removed %1 is not known.\n%1 stays listed until the server answers; "
     "then the list follows what it did."},
    {IDS_OBJECT_SAVED_LATE, "The server answered: %1 saved."},
    {IDS_OBJECT_NOT_SAVED_LATE, "The server answered: %1 not saved."},
    {IDS_OBJECT_REMOVED_LATE, "The server answered: %1 removed."},
    {IDS_OBJECT_NOT_REMOVED_LATE, "The server answered: %1 not removed."},
    {IDS_INSTALLED_LIST_NOT_KNOWN, "%1 (no answer from the server yet)"},
};

}  // namespace

void RwAddAnswerResources()
{
  if (!NxFindString(IDS_SAVE_NOT_KNOWN))
    NxAddStringTable(kAnswerStrings, sizeof kAnswerStrings / sizeof kAnswerStrings[0]);
}
