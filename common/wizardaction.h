// The object wizards: an object made from a template before it is described
// carries the wizard mark, and opening it runs the wizard of its type instead
// of its property sheet. A wizard action is an object that exists for one
// run: it shares the target's set, makes the pages, runs them on a working
// copy and hands the copy to the target when the run is finished.
#pragma once

#include "common/nxbaseobj.h"

class CPropertyPage;
class CNxGroupObj;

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
  // The longest name the target's kind takes (0: any) and the message that
  // refuses a longer one where the name is typed.
  int m_nameMaxLength = 0;
  UINT m_nameTooLong = 0;

protected:
  // The run with the sheet opening on its last page when openOnLast.
  int RunWith(int *back, int openOnLast);
  // The page at index: CreatePage here, the group pages in group wizards.
  virtual CPropertyPage *MakePage(int index, NxSet *working);
  // Runs the wizard sheet (the home page first when asked, then pages) on
  // the working set, modally. Returns NX_WIZARD_FINISH, NX_WIZARD_BACK, or
  // anything else for a cancelled run; *directEdit receives whether the home
  // page's direct-editing box was checked. openOnLast: start on the last page.
  virtual int RunSheet(NxSet *working, CPropertyPage *const *pages, int count, int openOnLast, int chained,
                       int *directEdit);
};

// The wizards of groups: their pages write the chosen members into the
// group object's member list. The sheet opens on its last page exactly when
// the mode is 0 (a sequence stepping back into it).
class CNxWizActGroupObj : public CNxWizardActionGen {
  DECLARE_DYNCREATE(CNxWizActGroupObj)
public:
  int RunWizard(int *back, int mode) override;
  // The page at index for the group, or null past the last one.
  virtual CPropertyPage *CreateGroupPage(int index, CNxGroupObj *group, NxSet *working);

protected:
  CPropertyPage *MakePage(int index, NxSet *working) override;
};

// The state that the wizard pages keep across the runs of one longer
// sequence (the service-group page's offered services and ticks). The
// wizards install its reset at start-up; the starters that run a single
// wizard reset it after the run.
void NxSetWizardStateReset(void (*reset)());
void NxResetWizardSharedState();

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
