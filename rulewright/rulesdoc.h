// The rules document: the hub through which the editor loads, selects and
// stores the rule bases of the policy kinds. For now it registers itself
// with the application and loads nothing.
#pragma once

#include "platform/qt/document.h"

class CNxRulesDoc : public CDocument {
  DECLARE_DYNCREATE(CNxRulesDoc)
public:
  CNxRulesDoc();
  ~CNxRulesDoc() override;

  // Loads the rule bases of the available policy kinds after the objects
  // database; FALSE ends the program's start-up.
  BOOL InitialLoad();
};
