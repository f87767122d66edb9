// Wizard sheets and pages: the object wizards and the rule-base wizard show
// their questions one page at a time in a wizard-mode property sheet over
// Back, Next (or Finish) and Cancel.
//
// A page edits the sheet's working set. After a Back every exchange of the
// page reached only loads its controls from the set (nothing is checked or
// kept) until Next or Finish is pressed, so that stepping back over a page
// with invalid fields is always possible. A sheet that is one step of a
// longer sequence ("chained") leaves with Back from its first page: the
// sheet ends with NX_WIZARD_BACK.
//
// The home page of the object wizards (CWizGeneralTab, template 1418) asks
// for the name and offers to leave the wizard for the object's ordinary
// property sheet.
#pragma once

#include "common/wizardaction.h"
#include "platform/qt/gdi.h"
#include "platform/qt/propsheet.h"

class CNxDataExchange;
class NxSet;

enum : UINT {
  IDS_WIZARD_CAPTION = 61736,  // "Machine Wizard": the caption of every object wizard
  IDD_WIZ_GENERAL = 1418,
  IDC_WIZ_NAME = 1209,
  IDC_WIZ_NAME_LABEL = 220,
  IDC_WIZ_PICTURE = 261,
  IDC_WIZ_GENERAL_EXP = 200,
  IDC_WIZ_GENERAL_SPC = 201,
  IDC_WIZ_DIRECT_EDIT = 1001,
};

// The last move of a sheet.
enum : int { NX_WIZ_MOVE_NONE = 0, NX_WIZ_MOVE_NEXT = 1, NX_WIZ_MOVE_BACK = 2 };

class CNxWizardSheet : public CPropertySheet {
  DECLARE_DYNAMIC(CNxWizardSheet)
public:
  CNxWizardSheet(UINT captionId = IDS_WIZARD_CAPTION, CWnd *parent = nullptr, UINT firstPage = 0);
  // The framework's start; then the last page when asked to open there.
  BOOL OnInitDialog() override;

  NxSet *m_working = nullptr;        // not owned
  int m_finishFlags = 1;             // bit 0: the last page offers Finish
  const char *m_finishText = nullptr;  // not owned; null: "Finish"
  int m_lastMove = NX_WIZ_MOVE_NONE;
  int m_openOnLastPage = 0;
};

class CNxWizardGenSheet : public CNxWizardSheet {
  DECLARE_DYNAMIC(CNxWizardGenSheet)
public:
  using CNxWizardSheet::CNxWizardSheet;
  int m_offerDirectEditing = 1;
  int m_withHomePage = 1;
  int m_nameEditable = 1;
  // The longest name the object's kind takes (0: any the name edit takes)
  // and the message that says so.
  int m_nameMaxLength = 0;
  UINT m_nameTooLong = 0;
};

class CNxWizardPage : public CPropertyPage {
  DECLARE_DYNAMIC(CNxWizardPage)
public:
  // picture: the bitmap resource shown in control 261 (null: none).
  explicit CNxWizardPage(UINT templateId, const char *picture = nullptr);

  // The buttons the page offers as it stands: none without a sheet; Back
  // and Next when it is not the first page or the sheet is chained, else
  // Next; Finish on the sheet's last page when the sheet allows it.
  virtual DWORD GetWizardButtons() const;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  // Saves and checks the page first: a failure keeps the sheet open.
  BOOL OnWizardFinish() override;
  // Every page's exchange calls this first: after a Back it turns the
  // exchange into a load.
  void DoDataExchange(CDataExchange *dx) override;

  // The sheet's object-wizard options (defaults when the sheet is no
  // CNxWizardGenSheet).
  int NameEditable() const;
  int WithHomePage() const;
  // The name edit 1209 and its label 220: enabled and shown only when the
  // name may be typed here (editable and no home page); letterRule: the
  // name must start with a letter and be a valid name token. Where the name
  // is typed, a name longer than the sheet's limit is refused with its
  // message.
  void ExchangeName(CNxDataExchange &x, int letterRule, int editable);
  // An explanatory text (or caption) taken from the wizard object's set;
  // an absent attribute leaves the template's text. attr is one of the
  // page texts RemoveWizardPageTexts knows.
  static void Explain(CNxDataExchange &x, int control, const char *attr);
  // Sends the buttons to the sheet, with the Finish text on Finish.
  void ApplyButtons(DWORD buttons);

  NxSet *m_working = nullptr;           // not owned
  CNxWizardSheet *m_wizSheet = nullptr;  // not owned
  int m_chained = 0;

protected:
  const char *m_pictureName;
  CBitmap m_picture;
};

class CWizGeneralTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizGeneralTab)
public:
  CWizGeneralTab();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnDirectEdit();

  int m_directEdit = 0;
  CString m_title;

  DECLARE_MESSAGE_MAP()
};

// The texts a template gives the wizard pages of its objects (what the pages
// Explain) are the pages' data, not the object's: they are taken out of an
// object's set once its wizards are done, so that the object is stored with
// its own attributes only.
void RemoveWizardPageTexts(NxSet *set);
