/*
 * Passes template work on to two functions installed from outside and kept in one file-wide table.
 * The menu command and its enabling need both functions and the document's consent, while each
 * direct call checks just the function it uses and gives null without it.
 */
#include "rules/rulesdoc.h"

#include "rules/model/rulemodelhost.h"

namespace {
RwRuleBaseTemplates g_templates;
}  // namespace

void RwSetRuleBaseTemplates(const RwRuleBaseTemplates &templates) { g_templates = templates; }

bool RwRuleBaseTemplatesInstalled() { return g_templates.createFromTemplate && g_templates.runTemplateWizard; }

CRuleBase *CNxRulesDoc::CreateRuleBaseFromTemplate(int flag)
{
  CRuleBase *made = g_templates.createFromTemplate ? g_templates.createFromTemplate(this, flag) : nullptr;
  MarkNewRuleBase(made);
  NoteObjectsMadeWith(made);
  return made;
}

CRuleBase *CNxRulesDoc::RunTemplateWizard(NxSet *templateSet, int remember)
{
  return g_templates.runTemplateWizard ? g_templates.runTemplateWizard(this, templateSet, remember) : nullptr;
}

void CNxRulesDoc::OnRuleBaseTemplate()
{
  if (RwRuleBaseTemplatesInstalled() && CanRunRuleBaseWizard())
    CreateRuleBaseFromTemplate(1);
}

void CNxRulesDoc::OnUpdateRuleBaseTemplate(CCmdUI *cmdUI)
{
  cmdUI->Enable(RwRuleBaseTemplatesInstalled() && CanRunRuleBaseWizard());
}
