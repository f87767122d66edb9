/*
 * Moves an FTP resource's attributes between its `set` and the controls of the sheet's tabs.
 * DoDataExchange serves loading and saving alike: it binds a CNxDataExchange to the set, exchanges
 * the tab's own controls, runs the path and method checks, and applies the policy last. A page
 * without a set stops after the base call.
 */
#include "objdlg/ftppages.h"

#include "common/nxbaseobj.h"
#include "common/nxedrescheck.h"
#include "common/nxedvalid.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwresres.h"

IMPLEMENT_DYNAMIC(CFtpResPage, CResPage)

void CFtpResPage::DefaultPath(CDataExchange *dx)
{
  // Loading leaves a missing path alone, so merely opening a tab does not alter the set.
  if (dx->m_bSaveAndValidate)
    EnsureAttrOrStar("path", set);
}

void CFtpResPage::CheckMethodAtOk(CDataExchange *dx)
{
  if (TakeOkMark(dx))
    CheckFtpMethodSelected(set, dx);
}

// ------------------------------------------------------------ General

IMPLEMENT_DYNCREATE(CFtpResGeneralTab, CFtpResPage)

CFtpResGeneralTab::CFtpResGeneralTab() : CFtpResPage(IDD_FTP_GENERAL) {}
CFtpResGeneralTab::CFtpResGeneralTab(CNxObjectCategory *category) : CFtpResPage(IDD_FTP_GENERAL), m_category(category)
{
}

void CFtpResGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  ExchangeIdentity(x, IDC_FTP_NAME, IDC_FTP_COMMENT, IDC_FTP_COLOR);
  ExchangeTrack(x, IDC_FTP_TRACK_NONE, "ftp_alertmenu");
  DefaultPath(dx);
  CheckMethodAtOk(dx);
  ApplyPolicy();
}

// ------------------------------------------------------------ Match

IMPLEMENT_DYNCREATE(CFtpResMatchTab, CFtpResPage)

CFtpResMatchTab::CFtpResMatchTab() : CFtpResPage(IDD_FTP_MATCH) {}

void CFtpResMatchTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  // The bit numbers must match those given to DDX_CheckBit below; the null name ends the table.
  static const NxxBitName kMethods[] = {{"GET", 0}, {"PUT", 1}, {nullptr, 0}};
  x.DDX_Text(IDC_FTP_PATH, "path", 0);
  x.DDX_CheckBit(IDC_FTP_GET, "method_val", 0);
  x.DDX_CheckBit(IDC_FTP_PUT, "method_val", 1);
  // Follows the check boxes, so that a save derives `method` from the bits they have just written.
  x.DDX_BitsToList("method_val", "method", kMethods);
  if (dx->m_bSaveAndValidate) {
    // The checks look at the text as typed; DefaultPath may put in the star only afterwards.
    CString path;
    GetDlgItemText(IDC_FTP_PATH, path);
    DDV_UrlPattern(&x, path, IDS_FTP_PATH_INVALID, IDC_FTP_PATH);
    DDV_NoUpperCase(&x, path, IDS_PATH_UPPER, IDC_FTP_PATH);
    DDV_ConfirmBackslash(&x, path, IDS_FTP_BACKSLASH);
  }
  CheckMethodAtOk(dx);
  DefaultPath(dx);
  ApplyPolicy();
}

// ------------------------------------------------------------ Action

IMPLEMENT_DYNCREATE(CFtpResActionTab, CFtpResPage)

BEGIN_MESSAGE_MAP(CFtpResActionTab, CFtpResPage)
  ON_BN_CLICKED(IDC_FTP_CVP_NONE, OnCvpNone)
  ON_BN_CLICKED(IDC_FTP_CVP_READ, OnCvpRead)
  ON_BN_CLICKED(IDC_FTP_CVP_WRITE, OnCvpWrite)
END_MESSAGE_MAP()

CFtpResActionTab::CFtpResActionTab() : CFtpResPage(IDD_FTP_ACTION) {}

void CFtpResActionTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  static const char *const kScanning[] = {"none", "check", "cure"};
  // The array follows the order of the radio buttons: the first stores "none", the second "check",
  // the third "cure".
  x.DDX_RadioChoice(IDC_FTP_CVP_NONE, "av_setting", kScanning, 3, nullptr, 0);
  ExchangeCvpServer(x, IDC_FTP_CVP_SERVER, set);
  DefaultPath(dx);
  CheckMethodAtOk(dx);
  ApplyPolicy();
}

BOOL CFtpResActionTab::OnInitDialog()
{
  BOOL result = CFtpResPage::OnInitDialog();
  // Comes after the base call, once the stored choice is in the radio buttons.
  FollowCvpNone(IDC_FTP_CVP_SERVER, IDC_FTP_CVP_NONE);
  return result;
}

void CFtpResActionTab::OnCvpNone() { FollowCvpNone(IDC_FTP_CVP_SERVER, IDC_FTP_CVP_NONE); }
void CFtpResActionTab::OnCvpRead() { FollowCvpNone(IDC_FTP_CVP_SERVER, IDC_FTP_CVP_NONE); }
void CFtpResActionTab::OnCvpWrite() { FollowCvpNone(IDC_FTP_CVP_SERVER, IDC_FTP_CVP_NONE); }
