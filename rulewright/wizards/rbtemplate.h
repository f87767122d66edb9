// A new security rule base from a rule-base template or the rule-base
// wizard: the chooser, the import of the template objects, the rule base
// named and selected, and the clean-up of the template objects.
#pragma once

#include <map>
#include <string>

class CNxRulesDoc;
class CRuleBase;
class NxSet;

// flag 0: the wizard templates; 1: the plain templates.
CRuleBase *CreateRuleBaseFromTemplate(CNxRulesDoc *doc, int flag);
// The rule-base wizard with its pages in sheets.
CRuleBase *RunTemplateWizard(CNxRulesDoc *doc, NxSet *templateSet, int remember);
// The same, for template objects that the import made under other names
// (`CImportedNames`, the template's name to the name given).
CRuleBase *RunTemplateWizard(CNxRulesDoc *doc, NxSet *templateSet, int remember,
                             const std::map<std::string, std::string> &imported);
// After a wizard: an OK box naming the empty user groups that the selected
// security rule base uses (nobody could pass those rules).
void CheckEmptyUserGroups(CNxRulesDoc *doc);
