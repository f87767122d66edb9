/*
 * Keeps the one pointer through which the model reaches the editor around it, the English texts of
 * the model's messages, and the test that decides whether the rule-base wizard is offered. Code
 * that needs the editor asks for the host at each use, so a newly installed host counts from the
 * next call on. Message texts are found by number, so the table has to be registered before a box
 * is shown by id.
 */
#include "rules/model/rulemodelhost.h"

#include "rules/model/plainname.h"

#include <unistd.h>

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"

namespace {
// The pointer starts at the plain host, so a program that installs nothing still gets working
// answers.
CRuleModelHost g_plainHost;
CRuleModelHost *g_host = &g_plainHost;

// Each id is what callers pass to a message box or return as the reason an edit is refused, so a
// text may change but its id must stay. %1 and %2 are places for values put in when the message is
// shown.
const NxStringResource kModelStrings[] = {
    {122, "Security Policy"},
    {123, "Address Translation"},
    {138, "(Valid Address)"},
    {139, "(Hiding Address)"},
    {140, "This rule is computed automatically by the system, based on the Address Translation data of the "
          "network object. To edit or delete it, edit the network object."},
    {141, "It is not allowed to add rules between automatic Address Translation Rules."},
    {147, "(Valid Addresses)"},
    {148, "Automatic rule (see the network object data)."},
    {200, "Can't hide pseudo rules."},
    {235, "Invalid rule base name (includes colon)"},
    {584, "Value is required!"},
    {711, "Wrong configuration: Your configuration does not support encryption, while the rule base includes "
          "a rule with encryption action. "},
    {763, "There are more than 1024 objects with address translation. \nAutomatic rules were built only for "
          "the first 1024 objects."},
    {6183, "This is a Global Rule it cannot be modified "},
    {61575, "Policy names may not start with '#' sign"},
    {61577, "Rule Base name already exists !"},
    {61578, "Rule Base name may not include '   ! "},
    {61584, "Invalid rule base name (includes slash)"},
    {63002, "A Policy name cannot hold double quotes (\"): the policy files have no way to store them.\n"
            "Please use apostrophes (') instead."},
    {63003, "\"_Active\" is the name the installed policy is kept under: please choose another name."},
    {61656, "First rule is a pseudo-rule implied by a 'before' property. You can't add before it."},
    {61657, "Last rule is a pseudo-rule implied by an 'after' property. You can't add after it."},
    {61658, "Implied rules cannot be directly modified.\nYou can modify implied rules only by changing the "
            "selections in the\nSecurity Policy tab of the Policy Properties window."},
    {61659, "Can't delete pseudo-rules. You can only affect them by changing the policy's properties."},
    {61660, "Can't delete last rule in 'View implied pseudo-rules' mode."},
    {61661, "Can't copy pseudo-rules."},
    {61662, "This is a pseudo-rule implied by a 'before' property. You can't add before it."},
    {61663, "Can't add rules after 'before last' pseudo rules, last rule or 'after' pseudo rules."},
    {61666, "Name Contains \".W\", Please remove this suffix."},
    {61767, "Inconsistent information found.\nVerify that your database is intact.\n\nRule %1, cannot locate "
            "object %2."},
    {61771, "Name is too long (maximum length 31 characters)."},
    {61835, "The Customer Place Holder Rule cannot be modified."},
    {61860, "Cannot disable or enable rules that are placed after a \"before last\" pseudo rule "},
};
}  // namespace

// Null puts the plain host back, so g_host is never null and callers use it without a test.
void NxSetRuleModelHost(CRuleModelHost *host) { g_host = host ? host : &g_plainHost; }
CRuleModelHost *NxGetRuleModelHost() { return g_host; }

BOOL CanRunRuleBaseWizard()
{
  if (g_host->GetGlobalRulesLoaded())
    return FALSE;
  CNxObjectStore *store = GetObjectStore();
  // The missing store is tested first, as the permission word is read through it.
  if (!store || !(store->GetPermissions() & 0x40000))
    return FALSE;
  // The template file is named by the setup: only a plain name in the
  // current folder counts.
  const char *file = GetAttrString(store->GetSetupSet(), NxAtom("default_wizfile"));
  if (!NxIsPlainFileName(file))
    return FALSE;
  // access gives 0 when the file can be read. Both names are relative, so the answer depends on
  // the process's current folder at the time of the call.
  return access("objects.nxt", R_OK) == 0 && access(file, R_OK) == 0 ? TRUE : FALSE;
}

void NxRuleModelEnsureStrings() {
  // Message 61767 stands for the whole table: when it is found, nothing is added. The count comes
  // from the array itself, so a new row needs no other change.
  if (!NxFindString(61767)) NxAddStringTable(kModelStrings, sizeof kModelStrings / sizeof kModelStrings[0]);
}
