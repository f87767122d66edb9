/*
 * Keeps the English words for requests whose answer is late, refused or lost, and fills names into
 * them. Each text is one row of a table keyed by its id, and the table goes into the process-wide
 * string table before a text is looked up. A caller passes an id and one or two names to
 * RwAnswerText, which sees that the table is there, has the text loaded and formatted by id, and
 * returns the finished sentence by value. The string table is the only state these functions
 * share, so a caller of RwAnswerText needs no set-up call first.
 */
#include "rules/res/rwanswerres.h"

#include "platform/core/strtable.h"

namespace {

// Three kinds of text stand here: whole sentences, sentences with places to fill, and fragments
// that fit such places. IDS_PART_UPDATE_OF with "web1" reads "the update of web1", which fits
// IDS_CHANGE_NOT_SENT as "Not sent: the update of web1."; so fragments start in lower case and
// carry no full stop. The cell words are reached by adding a role's number to
// IDS_RULE_CELL_SOURCE: role 4 gives 63585, "Install On". Their eleven rows take 63581 to 63591,
// and 63592 is already IDS_RULE_CELL_READING, so a twelfth cell word would collide with it.
const NxStringResource kAnswerStrings[] = {
    {IDS_SAVE_NOT_KNOWN, "No answer from the server yet: whether the policy was saved is not known."},
    {IDS_OBJECT_SAVE_NOT_KNOWN,
     "No answer from the server: whether it saved %1 is not known.\nThe change is kept here; when the server "
     "answers, the status bar says what it did."},
    {IDS_OBJECT_REMOVAL_NOT_KNOWN,
     "No answer from the server: whether it removed %1 is not known.\n%1 stays listed until the server answers; "
     "then the list follows what it did."},
    {IDS_OBJECT_SAVED_LATE, "The server answered: %1 saved."},
    {IDS_OBJECT_NOT_SAVED_LATE, "The server answered: %1 not saved."},
    {IDS_OBJECT_REMOVED_LATE, "The server answered: %1 removed."},
    {IDS_OBJECT_NOT_REMOVED_LATE, "The server answered: %1 not removed."},
    {IDS_INSTALLED_LIST_NOT_KNOWN, "%1 (no answer from the server yet)"},
    {IDS_INSTALLED_POLICY_NOT_SHOWN,
     "No answer from the server: the policy installed on %1 is not shown; the policy shown before stays."},
    {IDS_COMMAND_REFUSED, "%1 was refused by the server:\n\n%2"},
    {IDS_INSTALLED_LIST_REFUSED, "%1 (refused by the server)"},
    {IDS_REFUSAL_NO_REASON, "no reason was given."},
    {IDS_COMMAND_SAVE, "Save"},
    {IDS_COMMAND_INSTALL, "Install"},
    {IDS_COMMAND_UNINSTALL, "Uninstall"},
    {IDS_COMMAND_REFRESH, "Refresh"},
    {IDS_COMMAND_VERIFY, "Verify"},
    {IDS_COMMAND_VIEW, "View"},
    {IDS_COMMAND_INSTALL_DATABASE, "Install Users Database"},
    {IDS_COMMAND_INSTALLED_POLICIES, "Installed Policies"},
    {IDS_COMMAND_OPEN, "Open"},
    {IDS_COMMAND_LOGIN, "The log-in"},
    {IDS_PEER_UPDATE_REFUSED, "The server refused the update of %1, which shares the secret:\n\n%2"},
    {IDS_COMMAND_IMPORT_ACCESS_LIST, "Import Access List"},
    {IDS_COMMAND_NEW, "New"},
    {IDS_OBJECT_REMOVAL_LOST,
     "The connection to the server went before it answered: whether it removed %1 is not known.\n%1 is kept with "
     "the changes that were not saved."},
    {IDS_NAME_LOCK, "Locking the policy"},
    {IDS_NAME_READ_POLICY, "Reading the policy"},
    {IDS_NAME_READ_TARGETS, "Reading the targets"},
    {IDS_NAME_LEAVE_INSTALLED, "Leaving the installed policy"},
    {IDS_NAME_EXIT, "Exit"},
    {IDS_NAME_ABORT, "Abort"},
    {IDS_COMMAND_PROPERTIES, "Properties"},
    {IDS_COMMAND_SHOW_POLICY, "Show Policy"},
    {IDS_NAME_OBJECT_SAVE, "Saving the object"},
    {IDS_NAME_OBJECT_REMOVAL, "Removing the object"},
    {IDS_NAME_SAVE_OF, "Saving %1"},
    {IDS_NAME_REMOVAL_OF, "Removing %1"},
    {IDS_NAME_RENAME_OF, "Renaming %1 to %2"},
    {IDS_NAME_READ_USER, "Reading the user"},
    {IDS_NAME_READ_TEMPLATE, "Reading the template"},
    {IDS_NAME_READ_GROUP, "Reading the group"},
    {IDS_NAME_READ_KEY, "Reading the key"},
    {IDS_NAME_READ_USERS, "Reading the users"},
    {IDS_NAME_READ_KEYS, "Reading the keys"},
    {IDS_NAME_SAVE_OBJECTS, "Saving the objects"},
    {IDS_NAME_RESOLVE, "Looking up the address"},
    {IDS_NAME_CHECK_KEY, "Checking the key"},
    {IDS_PROPERTIES_GO_WITH_SAVE, "The changed properties are kept here and go to the server with the next Save."},
    {IDS_PARTS_NOT_STORED, "Not stored: %1."},
    {IDS_PARTS_STORED, "Stored by the server: %1."},
    {IDS_PARTS_NOT_KNOWN, "Not known, the server has not answered yet: %1."},
    {IDS_SAVE_PART_OBJECTS, "the objects"},
    {IDS_SAVE_PART_RULES, "the %1 rule bases"},
    {IDS_CHANGE_TAKEN_BACK, "Taken back, here and on the server: %1."},
    {IDS_CHANGE_NOT_TAKEN_BACK,
     "The server would not take back %1: it is kept here as shown, and the next Save sends it."},
    {IDS_FILE_SENT_NOT_KNOWN,
     "No answer from the server: the copy of %1 to the server stopped after %2 bytes had gone.\nWhether the "
     "server keeps the file is not known; the resource does not name it."},
    {IDS_FILE_FETCHED_NOT_KNOWN,
     "No answer from the server: the copy from the server to %1 stopped after %2 bytes had come.\nNothing was "
     "written to %1."},
    {IDS_NAME_SECRET_SAVE, "Saving the secret %1 shares with %2"},
    {IDS_CHANGE_NOT_TAKEN_BACK_HELD,
     "The server would not take back %1: it is kept here as shown, and the server holds it as the change left it."},
    {IDS_CHANGE_NOT_KNOWN, "%1: no answer from the server, whether it took %2 is not known."},
    {IDS_CHANGE_LOST, "%1: the connection to the server went before it answered, whether it took %2 is not known."},
    {IDS_CHANGE_TOOK_BEFORE, "It took %1 before."},
    {IDS_CHANGE_KEPT_HERE,
     "The change is kept here as given; when the server answers, the status bar says what it did, and a refusal "
     "takes the change back."},
    {IDS_CHANGE_KEPT_ASIDE, "The change as given is kept with the changes that were not saved."},
    {IDS_PART_UPDATE_OF, "the update of %1"},
    {IDS_PART_REMOVAL_OF, "the removal of %1"},
    {IDS_CHANGE_NOT_SENT, "Not sent: %1."},
    {IDS_CHANGE_TOOK_ONLY, "%1: the server took %2 before."},
    {IDS_CHANGE_REFUSED_PART, "The server refused %1."},
    {IDS_PART_SAVE_OF, "the save of %1"},
    {IDS_PART_SAVE_NAMED_OF, "the save of %1 under its name"},
    {IDS_CHANGE_TAKEN_BACK_HERE, "Taken back here: %1."},
    {IDS_CHANGE_BACK_HERE_SAVED,
     "Put back here as before: %1. A Save stored the policy while the answer was out: the server keeps that until "
     "the next Save, which stores what is shown here."},
    {IDS_RULES_LEFT_OUT_BY_TAKE_BACK,
     "These rules were left out, because without what went each would have taken in more than it did:%1"},
    {IDS_RULE_OF_TAB, "Rule %1 of %2"},
    {IDS_TAB_IN_RULE_BASE, "%1 in %2"},
    {IDS_RULE_CELL_WOULD_READ, "its %1 would have read %2"},
    {IDS_RULE_CELL_INSTEAD_OF, "instead of %1"},
    {IDS_RULE_CELL_LEAVES_OUT_LESS, "its %1 would no longer have left out %2"},
    {IDS_RULE_CELL_TAKES_IN_MORE, "its %1 would have taken in %2 too"},
    {IDS_RULE_LEFT_OUT_WITH, "left out with %1, the rule it belongs to"},
    {IDS_RULE_CELL_READING, "%1 (%2)"},
    {IDS_RULE_CELL_READS_ANY, "Any"},
    {IDS_RULE_CELL_READS_ALL, "All"},
    {IDS_RULE_CELL_READS_ORIGINAL, "Original"},
    {IDS_RULE_CELL_SOURCE, "Source"},
    {IDS_RULE_CELL_SOURCE + 1, "Destination"},
    {IDS_RULE_CELL_SOURCE + 2, "Service"},
    {IDS_RULE_CELL_SOURCE + 3, "Time"},
    {IDS_RULE_CELL_SOURCE + 4, "Install On"},
    {IDS_RULE_CELL_SOURCE + 5, "Original Source"},
    {IDS_RULE_CELL_SOURCE + 6, "Original Destination"},
    {IDS_RULE_CELL_SOURCE + 7, "Original Service"},
    {IDS_RULE_CELL_SOURCE + 8, "Translated Source"},
    {IDS_RULE_CELL_SOURCE + 9, "Translated Destination"},
    {IDS_RULE_CELL_SOURCE + 10, "Translated Service"},
    {IDS_PART_READ_OF, "the read of %1"},
    {IDS_IMPORT_RULE_BASE_WAITS, "The imported rule base waits for that answer: it is made once the server has taken these objects."},
    {IDS_IMPORT_DROPPED, "The import was dropped: nothing of it is kept, and no rule base was made."},
    {IDS_EDIT_OBJECT_REMOVED,
     "The server removed %1 while its window was open: what was typed in it is not saved."},
    {IDS_PART_RENAME_LATER_KEPT,
     "the rename of %1 to %2 (only the name went back: %1 keeps what its later OK saved as %2)"},
    {IDS_CHANGE_SENT_AGAIN, "Read back from the server, which held otherwise, and sent again so that it holds what is "
                            "shown here: %1."},
    {IDS_PART_RENAME_BACK, "the rename of %1 back to %2"},
    {IDS_PART_NAME_BACK_KEPT, "the update of %1 (only its naming of %2 went back: it keeps what its later OK saved)"},
    {IDS_PROPERTIES_NOT_KNOWN,
     "No answer from the server: whether it took the properties is not known.\nThey are kept here and go to the "
     "server with the next Save; when the server answers, the editor says what it did."},
    {IDS_PROPERTIES_SAVED_LATE, "The server answered: the properties saved."},
    {IDS_PART_PROPERTIES, "the properties"},
    {IDS_INSTALLED_POLICY_LATE,
     "The server answered late: the installed policy is not shown; Show Policy shows it again."},
    {IDS_NAME_PROCESS_KEY, "Processing the key"},
    {IDS_NAME_GET_KEY, "Getting the key"},
    {IDS_NAME_READ_CERTIFICATE, "Reading the certificate"},
    {IDS_NAME_CERT_REQUEST, "Generating the certificate request"},
    {IDS_NAME_READ_DICTIONARY, "Reading the dictionary"},
    {IDS_NAME_FETCH_ACCOUNT_UNIT, "Fetching from the account unit"},
    {IDS_NAME_GET_INTERFACES, "Getting the interfaces"},
    {IDS_NAME_GET_SNMP, "Getting the SNMP information"},
    {IDS_NAME_GET_VERSION, "Getting the version"},
    {IDS_NAME_SKEY_CHAIN, "Making the S/Key chain"},
    {IDS_NAME_APPLY_QUERY, "Applying the query"},
    {IDS_NAME_SEND_FILE, "Sending the file"},
    {IDS_NAME_FETCH_FILE, "Fetching the file"},
    {IDS_NAME_RUN_COMMAND, "The command"},
    {IDS_NAME_READ_SECRET, "Reading the shared secret"},
    {IDS_PART_POLICY_SAVE, "the save of the policy"},
    {IDS_PART_SECRET_READ, "the read of the secret %1 shares with %2"},
    {IDS_PART_SECRET_REMOVAL, "the removal of the secret %1 shares with %2"},
    {IDS_CHANGE_COPY_AS_BEFORE,
     "The changes that were not saved are kept without this one: they hold %1, and what names it, as before."},
    {IDS_CHANGE_REST_WAITS,
     "Until the server answers, %1 and what names it stay here as they were; once it says it took %2, the change "
     "goes on, and a refusal takes it back."},
};

}  // namespace

// May be called again and again, since RwAnswerText runs it before each text. After the first call
// the lookup finds the table and only the shared late-work call is left to do. That call stands
// outside the condition and runs every time, so this function relies on NxAddLateWorkResources
// bearing repeated calls.
void RwAddAnswerResources()
{
  // One id stands for the whole table: where IDS_SAVE_NOT_KNOWN is found, the rows are taken to be
  // there already. That row must therefore stay in kAnswerStrings; without it the lookup would
  // keep failing and each call would add the table once more. The same number used in another
  // table would keep these rows out. New rows need no test of their own, and the division of sizes
  // counts them, which works only while the array itself, not a pointer to it, is named here.
  if (!NxFindString(IDS_SAVE_NOT_KNOWN))
    NxAddStringTable(kAnswerStrings, sizeof kAnswerStrings / sizeof kAnswerStrings[0]);
  // The word that late work waits is the programs' shared one.
  NxAddLateWorkResources();
}

// For texts that have only %1. The name goes into every %1 of the text, so
// IDS_OBJECT_REMOVAL_NOT_KNOWN with "web1" names web1 both in its first line and in the line that
// says it stays listed. A text that also has %2 belongs to the overload with two names.
CString RwAnswerText(UINT id, const char *name)
{
  // Must come before the formatting, which finds its text by id in the string table. It lets a
  // message be made even where start-up has not yet added the table.
  RwAddAnswerResources();
  CString text;
  // A null name is turned into empty text, so the sentence is still made, with nothing in the
  // name's place. IDS_OBJECT_SAVED_LATE with "web1" gives "The server answered: web1 saved."
  AfxFormatString1(text, id, name ? name : "");
  return text;
}

// The order of the names carries the meaning: first goes to %1 and second to %2, wherever these
// stand in the text. IDS_NAME_RENAME_OF with "web1" and "web2" gives "Renaming web1 to web2", so a
// rename passes the old name first. With the two swapped the sentence would still read well but
// say the opposite.
CString RwAnswerText(UINT id, const char *first, const char *second)
{
  RwAddAnswerResources();
  CString text;
  // Each name is tested for null by itself, so one missing name leaves the other in its place.
  // Both may appear more than once: IDS_PART_RENAME_LATER_KEPT uses %1 and %2 twice each, and both
  // places get the same name.
  AfxFormatString2(text, id, first ? first : "", second ? second : "");
  return text;
}
