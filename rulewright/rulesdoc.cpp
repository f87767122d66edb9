#include "rulesdoc.h"

#include "rulewright.h"

IMPLEMENT_DYNCREATE(CNxRulesDoc, CDocument)

CNxRulesDoc::CNxRulesDoc()
{
  if (CRulewrightApp *app = RwGetApp())
    app->SetRulesDoc(this);
}

CNxRulesDoc::~CNxRulesDoc()
{
  CRulewrightApp *app = RwGetApp();
  if (app && app->GetRulesDoc() == this)
    app->SetRulesDoc(nullptr);
}

BOOL CNxRulesDoc::InitialLoad() { return TRUE; }
