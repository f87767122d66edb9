// The object wizards: an object made from a template before it is described
// carries the wizard mark, and opening it runs the wizard of its type instead
// of its property sheet. A wizard action is an object that exists for one
// run: it shares the target's set, makes the pages, runs them on a working
// copy and hands the copy to the target when the run is finished.
#pragma once

#include "common/nxbaseobj.h"

class CPropertyPage;

// How a wizard sheet ends besides Cancel.
enum : int { NX_WIZARD_BACK = 12323, NX_WIZARD_FINISH = 12325 };
// A sheet shows at most this many pages besides the home page; a factory that
// would make more is not asked again.
enum : int { NX_WIZARD_MAX_PAGES = 15 };

class CNxWizardActionGen : public CNxObject {
  DECLARE_DYNCREATE(CNxWizardActionGen)
public:
  // Shows the wizard on a copy of the set. Returns 2 when cancelled (the
  // target untouched); else the target takes the copy and the result is 0
  // when its name or colour changed, 1 otherwise; with the home page's
  // direct-editing box checked, the result of the target's own Edit instead.
  // back, when given, marks the run as one step of a longer sequence and
  // receives whether it ended by Back. Without pages and without the home
  // page nothing is shown and the result is 1.
  virtual int RunWizard(int *back, int mode);
  // The page at index for the working set, or null past the last one. New,
  // owned by RunWizard.
  virtual CPropertyPage *CreatePage(int index, NxSet *working);

  CNxObject *m_target = nullptr;  // not owned
  const char *m_finishText = nullptr;  // not owned; null: the sheet's own text
  int m_offerDirectEditing = 1;
  int m_withHomePage = 1;
  int m_nameEditable = 1;

protected:
  // Runs the sheet (the home page first when asked, then pages) on the
  // working set, modally. Returns NX_WIZARD_FINISH, NX_WIZARD_BACK, or
  // anything else for a cancelled run; *directEdit receives whether the home
  // page's direct-editing box was checked. openOnLast: start on the last page.
  // The wizard sheet and its home page are not part of this library yet: this
  // form shows nothing and reports a cancelled run.
  virtual int RunSheet(NxSet *working, CPropertyPage *const *pages, int count, int openOnLast, int chained,
                       int *directEdit);
};

// A wizard name and the class of its action (by run-time class name, so a
// program without that class finds no action).
struct NxWizardActionName {
  const char *wizardName;
  const char *className;
};

// The wizard-name table, ended by a null name.
const NxWizardActionName *GetWizardActionNames();
// Replaces the table (null: back to the built-in one); for programs and tests
// that add their own wizards.
void SetWizardActionNames(const NxWizardActionName *table);
// The class name of a wizard (names compared without regard to case), or null.
const char *FindWizardActionClass(const char *wizardName);
