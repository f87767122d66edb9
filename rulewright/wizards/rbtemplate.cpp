#include "wizards/rbtemplate.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/window.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/rulemodelhost.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"
#include "wizards/rbchooser.h"
#include "wizards/rborderfile.h"
#include "wizards/rbquestion.h"
#include "wizards/rbrun.h"
#include "wizards/wizsgroup.h"

CRuleBase *RunTemplateWizard(CNxRulesDoc *doc, NxSet *templateSet, int remember)
{
  CRuleWizardRunner runner;
  return RunRuleBaseWizard(doc, templateSet, remember, runner);
}

CRuleBase *RunTemplateWizard(CNxRulesDoc *doc, NxSet *templateSet, int remember, const CImportedNames &imported)
{
  CRuleWizardRunner runner;
  return RunRuleBaseWizard(doc, templateSet, remember, runner, &imported);
}

namespace {

// Every object entry of the template objects' tables with its name as read.
// The import renames an entry in place when its name is taken.
std::vector<std::pair<NxSet *, std::string>> TemplateEntries(NxSet *tables)
{
  std::vector<std::pair<NxSet *, std::string>> entries;
  for (int t = 0; tables && t < tables->Count(); ++t) {
    NxSet *table = tables->ValueAt(t);
    if (tables->KeyAt(t).IsEmpty() || !table)
      continue;
    for (int i = 0; i < table->Count(); ++i)
      if (table->KeyAt(i).IsEmpty() && table->ValueAt(i))
        entries.emplace_back(table->ValueAt(i), table->ValueAt(i)->Name().Text());
  }
  return entries;
}

CImportedNames RenamedOnImport(const std::vector<std::pair<NxSet *, std::string>> &entries)
{
  CImportedNames renamed;
  for (const auto &[entry, name] : entries)
    if (name != entry->Name().Text())
      renamed.emplace(name, entry->Name().Text());
  return renamed;
}

// The users list names a group's members in its set; the member objects are
// resolved only when the group is fetched for editing.
bool HasMembers(CNxUserGroupObj *group)
{
  if (!group->GetMembers().IsEmpty())
    return true;
  NxSet *set = group->GetSet();
  for (int i = 0; set && i < set->Count(); ++i)
    if (set->KeyAt(i).IsEmpty())
      return true;
  return false;
}

// The wizard reads its template's rules without a word about names the
// policy lacks (rules of answers not given still stand then). What is left
// once the answers have shaped the rule base is told as a load tells it: a
// service renamed since the template was written would otherwise sit in a
// rule as a bare name nobody noticed.
void WarnUnlocatedNames(CRuleBase *made)
{
  for (int t = 0; made && t < made->GetTabCount(); ++t) {
    CRuleBaseTab *tab = made->GetTab(t);
    for (int row = 0; tab && row < tab->GetRuleCount(); ++row) {
      CNxRuleGeneral *rule = tab->GetRule(row);
      for (int c = 0; rule && c < rule->GetCellCount(); ++c) {
        CRuleCell *cell = rule->GetCell(c);
        for (int at = 0; cell && at < cell->GetCount(); ++at) {
          if (!cell->IsMissingAt(at))
            continue;
          // A compound value that does not resolve is kept without a word,
          // as a load keeps it.
          NxSet *set = cell->GetAt(at)->GetSet();
          const char *name = set ? set->Name().Text() : "";
          if (!name[0] || IsCompoundSet(set) || !strcmp(name, "Any") || !strcmp(name, "All"))
            continue;
          NxRuleModelEnsureStrings();
          // Numbered as the grid numbers its rules, from 1.
          CString rowText, text;
          rowText.Format("%d", row + 1);
          AfxFormatString2(text, 61767, rowText, name);
          AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        }
      }
    }
  }
}

}  // namespace

void CheckEmptyUserGroups(CNxRulesDoc *doc)
{
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *users = store ? store->GetUsers(3) : nullptr;
  if (!users || !doc)
    return;
  std::vector<std::string> names;
  for (POSITION pos = users->GetStartPosition(); pos;) {
    CNxObject *object = nullptr;
    users->GetNextObject(pos, object);
    auto *group = dynamic_cast<CNxUserGroupObj *>(object);
    if (!group || HasMembers(group))
      continue;
    if (doc->FindObjectReferences(group, users, 1, nullptr, 0) & 1)
      names.push_back(std::string("\"") + group->GetName() + "\"");
  }
  if (names.empty())
    return;
  std::string list;
  for (const std::string &n : names)
    list += (list.empty() ? "" : ", ") + n;
  CString first, text;
  AfxFormatString1(first, names.size() == 1 ? 23 : 24, list.c_str());
  AfxFormatString1(text, 25, first);
  AfxMessageBox(text, MB_OK);
}

CRuleBase *CreateRuleBaseFromTemplate(CNxRulesDoc *doc, int flag)
{
  CNxObjectStore *store = GetObjectStore();
  if (!doc || !store || !(store->GetPermissions() & 0x40000))
    return nullptr;
  if (doc->IsModified() || store->IsObjectsModified()) {
    int answer = AfxMessageBox(61739, MB_YESNO);
    if (answer == IDNO)
      return nullptr;
    if (answer == IDYES && !doc->OnSaveDocument(nullptr))
      return nullptr;
  }
  CRuleBaseTemplateDlg chooser(GetAttrString(store->GetSetupSet(), NxAtom("default_wizfile")),
                               flag ? RBCHOOSE_TEMPLATES : RBCHOOSE_WIZARDS, AfxGetMainWnd());
  if (chooser.DoModal() != IDOK || !chooser.GetTemplateObjects() || !chooser.GetChosen())
    return nullptr;
  NxSet *chosen = chooser.GetChosen();
  NxSet *order = chosen->Find(NxAtom("wizardorder"));
  CRuleBase *made = nullptr;
  if (order) {
    int remember = HasOrderFile(order) && AfxMessageBox(61764, MB_YESNO) == IDYES ? 1 : 0;
    // Without "remember" a template object whose name an object of the policy
    // holds comes in under a new name: the run completes that one, and the
    // earlier policy keeps its own object as it was.
    std::vector<std::pair<NxSet *, std::string>> entries = TemplateEntries(chooser.GetTemplateObjects());
    store->ImportWizardObjects(chooser.GetTemplateObjects(), remember ? 0 : 1);
    made = RunTemplateWizard(doc, chosen, remember, RenamedOnImport(entries));
    if (made)
      doc->OpenInstalledPolicy(made);
    CWizServiceGroupTab::ResetSharedState();
    doc->SetModifiedFlag(0, 1);
    DiscardTemplateObjects(doc, 0, nullptr);
    WarnUnlocatedNames(made);
    CheckEmptyUserGroups(doc);
  } else {
    store->ImportWizardObjects(chooser.GetTemplateObjects(), 0);
    made = doc->ParseRuleBases(0, chosen, 0);
    if (made) {
      doc->OpenInstalledPolicy(made);
      doc->SetModifiedFlag(0, 1);
    }
    DiscardTemplateObjects(doc, 0, chosen->Find(NxAtom("template_objects")));
  }
  return made;
}
