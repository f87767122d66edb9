/*
 * Holds the messages for loading and saving the rule bases and for keeping unsaved changes in a
 * folder once the server is gone, and hands them to the process-wide string table in one call.
 * Nothing is formatted here: whoever shows a message loads it by id and fills %1 and %2 itself.
 * The call has to come before the first of these ids is looked up.
 */
#include "rules/res/rwdocres.h"

#include "platform/core/strtable.h"

namespace {

// Some rows are made to be joined. A kind's name and a reason fill IDS_RULES_REFUSED: "Bandwidth"
// with IDS_NO_REASON_GIVEN reads "The server did not give the Bandwidth rule bases: it gave no
// reason.", which is why that reason starts in lower case and brings its own full stop. The texts
// starting with "They are kept" and "Nor could they" continue the one that says the first folder
// failed, and make little sense alone. In the command lines %1 stands in quotes, so that a folder
// path with spaces stays one argument.
const NxStringResource kDocumentStrings[] = {
    {IDS_SAVE_CHANGES, "Save changes?"},
    {IDS_SAVE_COMPLETED, "Save completed successfully!"},
    {IDS_SAVE_FAILED, "Unable to save!"},
    {IDS_SERVER_DISCONNECTED, "Server is disconnected !"},
    {IDS_LOADING_RULES, "Loading rules..."},
    {IDS_SAVING_RULES, "Saving rules..."},
    {IDS_STANDARD_RULEBASE, "Standard"},
    {IDS_GLOBAL_SAVED,
     "Your changes were saved.\nYou can now assign these changes to the customer's policies from within the "
     "Hexarch.\n"},
    {IDS_WIZARD_OBJECTS_UNSAVED, "Sorry! can't save because some of your objects are still wizard based."},
    {IDS_WIZARD_OBJECTS_RUN, "%1\n\nStill to be completed:\n%2\n\nRun their wizards now?"},
    {IDS_RECOVERY_WRITTEN,
     "The changes that were not saved are kept in %1\nThe folder is a local policy. To take the changes up, "
     "open it with:\n\nrulewright connect \"*local\" \"\" \"\" --policy \"%1\""},
    {IDS_RECOVERY_FAILED, "The changes that were not saved could not be kept in %1:\n%2"},
    {IDS_RECOVERY_WRITTEN_ASIDE,
     "They are kept in %1 instead, a temporary folder that may be emptied when the computer restarts: copy it "
     "elsewhere to keep it.\nThe folder is a local policy. To take the changes up, open it with:\n\nrulewright "
     "connect \"*local\" \"\" \"\" --policy \"%1\""},
    {IDS_RECOVERY_LOST,
     "Nor could they be kept in a new temporary folder:\n%1\n\nChoose another folder to keep them in."},
    {IDS_RECOVERY_LOST_AT_END, "Nor could they be kept in a new temporary folder:\n%1\n\nThe changes are lost."},
    {IDS_RECOVERY_REMOVALS_NOT_KNOWN,
     "Not in it: the removal of %1. Whether the server made it is not known, so the folder holds %1 as it "
     "was; remove it there again if it is to go."},
    {IDS_RECOVERY_REMOVALS_TAKEN,
     "Not in it: the removal of %1, which the server made. The folder holds %1, and what names it, as they were "
     "before; remove it there again."},
    {IDS_RECOVERY_CHANGES_NOT_KNOWN,
     "In it as given: %1. The server had not answered, so what it made of that is not known."},
    {IDS_RECOVERY_WIZARD_RUN_LOST,
     "Not in it: the run of the wizard that waited for the server's answer about %1. The pages after it, and "
     "what they were to make, are lost."},
    {IDS_RECOVERY_CHOOSE, "Choose a folder to keep the changes that were not saved in"},
    {IDS_RECOVERY_NOT_KEPT,
     "The changes that were not saved are kept nowhere but in this window. Policy Editor stays open without its "
     "server, holding them, until you end it: they are lost then."},
    {IDS_RECOVERY_HELD, "Not connected: the changes that were not saved are held only in this window"},
    {IDS_RECOVERY_END_LOSES,
     "The changes that were not saved are kept in no folder: if Policy Editor ends now, they are lost.\n\nEnd "
     "Policy Editor all the same?"},
    {IDS_SAVE_NOT_CONNECTED,
     "Not saved: the connection to the server is gone, and the policy is saved only to its server.\nThe changes "
     "that were not saved are held only in this window. File > Exit tries again to keep them in a folder."},
    {IDS_SAVE_INCOMPLETE, "Saved, except what could not be written."},
    {IDS_UNWRITTEN_OBJECTS, "Not written to %1:\n%2"},
    {IDS_UNREAD_FILE_KEPT,
     "The file could not be read when the policy was opened (%1), so it is left as it was: what is listed above "
     "is lost when Policy Editor ends."},
    {IDS_RULES_REFUSED,
     "The server did not give the %1 rule bases: %2\nThey are not shown, and Save leaves the server's copy of "
     "them as it is."},
    {IDS_RULES_NOT_ANSWERED,
     "No answer from the server to the request for the %1 rule bases: they are not shown, and Save leaves the "
     "server's copy of them as it is."},
    {IDS_KIND_SECURITY_RULES, "Security and Address Translation"},
    {IDS_KIND_BANDWIDTH_RULES, "Bandwidth"},
    {IDS_KIND_COMPRESSION_RULES, "Compression"},
    {IDS_NO_REASON_GIVEN, "it gave no reason."},
};

}  // namespace

// Does not look first whether the strings are there, unlike the answer, grid, mask and query
// resources. A second call would hand the same table over again, so it belongs in start-up, once.
void RwAddDocumentResources()
{
  // The row count is worked out from the array, so a row can be added or dropped without touching
  // this line.
  NxAddStringTable(kDocumentStrings, sizeof kDocumentStrings / sizeof kDocumentStrings[0]);
}
