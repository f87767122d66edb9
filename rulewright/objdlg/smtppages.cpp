/*
 * Moves the SMTP resource's attributes between the sheet's set and the controls of its pages, and
 * checks them on save. Each DoDataExchange runs the base exchange, stops if the page has no set,
 * exchanges its attributes, validates only when saving, and ends with ApplyPolicy. The checks read
 * the text in the controls, and a failed one leaves the exchange through an exception, so their
 * order decides which message the user sees first. Action2 also needs its av_setting radios
 * exchanged before the steps that depend on that attribute.
 */
#include "objdlg/smtppages.h"

#include <strings.h>

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxedvalid.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwresres.h"
#include "platform/core/msgbox.h"

namespace {

// Reads what stands in the control now, so a check sees the user's text whatever form the set
// stores it in.
CString Text(CWnd *page, int id)
{
  CString text;
  page->GetDlgItemText(id, text);
  return text;
}

}  // namespace

bool RwStripsPartialMessages(const char *text)
{
  if (!text)
    return false;
  // "message," and "message}" find the whole type as an item of a list, as in "{image, message}".
  // A subtype such as "message/rfc822" matches none of the four and does not count. The search is
  // case-sensitive.
  if (std::strstr(text, "message/partial") || std::strstr(text, "message\\partial") ||
      std::strstr(text, "message,") || std::strstr(text, "message}"))
    return true;
  CString trimmed(text);
  trimmed.Trim();
  // The whole type alone has no comma or brace after it, so it is compared after trimming; a
  // search for "message" would also accept its other subtypes.
  return trimmed == "message";
}

CString RwAddPartialMessages(const char *text)
{
  CString trimmed(text ? text : "");
  trimmed.Trim();
  if (trimmed.IsEmpty())
    return "message/partial";
  // An existing list is opened up so that braces do not nest: "{a/b, c/d}" becomes
  // "{message/partial, a/b, c/d}". If the closing brace is missing, everything after the opening
  // one is taken. Plain "a/b" becomes "{message/partial, a/b}".
  if (trimmed[0] == '{') {
    int close = trimmed.ReverseFind('}');
    CString items = close > 0 ? trimmed.Mid(1, close - 1) : trimmed.Mid(1);
    return "{message/partial, " + items + "}";
  }
  return "{message/partial, " + trimmed + "}";
}

// ------------------------------------------------------------ General

IMPLEMENT_DYNCREATE(CSmtpResGeneralTab, CResPage)

CSmtpResGeneralTab::CSmtpResGeneralTab() : CResPage(IDD_SMTP_GENERAL) {}
CSmtpResGeneralTab::CSmtpResGeneralTab(CNxObjectCategory *category)
    : CResPage(IDD_SMTP_GENERAL), m_category(category)
{
}

// The two server texts are checked after all the fields have been exchanged, and only on save, so
// loading a resource with an odd stored value brings up no message from here.
void CSmtpResGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  ExchangeIdentity(x, IDC_SMTP_NAME, IDC_SMTP_COMMENT, IDC_SMTP_COLOR);
  x.DDX_CheckBool(IDC_SMTP_NOTIFY, "err_notify", "true", "false");
  ExchangeTrack(x, IDC_SMTP_TRACK_NONE, "smtp_alertmenu");
  x.DDX_Text(IDC_SMTP_MAIL_SERVER, "default_server", 0);
  x.DDX_Text(IDC_SMTP_ERROR_SERVER, "error_server", 0);
  if (dx->m_bSaveAndValidate) {
    DDV_UrlPattern(&x, Text(this, IDC_SMTP_MAIL_SERVER), IDS_SMTP_MAIL_SERVER_INVALID, IDC_SMTP_MAIL_SERVER);
    DDV_UrlPattern(&x, Text(this, IDC_SMTP_ERROR_SERVER), IDS_SMTP_ERROR_SERVER_INVALID, IDC_SMTP_ERROR_SERVER);
  }
  ApplyPolicy();
}

// ------------------------------------------------------------ Match

IMPLEMENT_DYNCREATE(CSmtpResAddressTab, CResPage)

CSmtpResAddressTab::CSmtpResAddressTab() : CResPage(IDD_SMTP_MATCH) {}

void CSmtpResAddressTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  static const int kFrom[] = {IDC_SMTP_MATCH_FROM};
  static const int kTo[] = {IDC_SMTP_MATCH_TO};
  x.DDX_EditList(1, kFrom, "match_from", 0);
  x.DDX_EditList(1, kTo, "match_to", 0);
  if (dx->m_bSaveAndValidate) {
    CString sender = Text(this, IDC_SMTP_MATCH_FROM);
    CString recipient = Text(this, IDC_SMTP_MATCH_TO);
    DDV_UrlPattern(&x, sender, IDS_SMTP_SENDER_INVALID, IDC_SMTP_MATCH_FROM);
    // Only the first character is tested, so blanks further in are left to the pattern check. An
    // empty text passes this test; the IsEmpty test also guards the access to sender[0].
    if (!sender.IsEmpty() && (sender[0] == ' ' || sender[0] == '\t'))
      FailAt(dx, IDC_SMTP_MATCH_FROM, IDS_SMTP_SENDER_LEADING);
    if (!recipient.IsEmpty() && (recipient[0] == ' ' || recipient[0] == '\t'))
      FailAt(dx, IDC_SMTP_MATCH_TO, IDS_SMTP_RECIPIENT_LEADING);
    DDV_UrlPattern(&x, recipient, IDS_SMTP_RECIPIENT_INVALID, IDC_SMTP_MATCH_TO);
  }
  ApplyPolicy();
}

// ------------------------------------------------------------ Action1

IMPLEMENT_DYNCREATE(CSmtpResMoreTab, CResPage)

CSmtpResMoreTab::CSmtpResMoreTab() : CResPage(IDD_SMTP_ACTION1) {}

// Handles the rewriting rules: an original and a new text for sender and recipient, and a header
// field with its own pair of contents. Beyond the pattern of each text, the brace lists that
// belong together must have the same number of items, so that each original has its replacement.
void CSmtpResMoreTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  static const int kFrom[] = {IDC_SMTP_FROM_ORIGINAL, IDC_SMTP_FROM_NEW};
  static const int kTo[] = {IDC_SMTP_TO_ORIGINAL, IDC_SMTP_TO_NEW};
  static const int kField[] = {IDC_SMTP_FIELD, IDC_SMTP_CONTENTS_ORIGINAL, IDC_SMTP_CONTENTS_NEW};
  x.DDX_EditList(2, kFrom, "from", 0);
  x.DDX_EditList(2, kTo, "to", 0);
  x.DDX_EditList(3, kField, "user_field", 0);
  if (dx->m_bSaveAndValidate) {
    static const struct {
      int edit;
      UINT message;
    } kPatterns[] = {{IDC_SMTP_FROM_ORIGINAL, IDS_SMTP_SENDER_FROM_INVALID},
                     {IDC_SMTP_FROM_NEW, IDS_SMTP_SENDER_TO_INVALID},
                     {IDC_SMTP_TO_ORIGINAL, IDS_SMTP_RECIPIENT_FROM_INVALID},
                     {IDC_SMTP_TO_NEW, IDS_SMTP_RECIPIENT_TO_INVALID},
                     {IDC_SMTP_FIELD, IDS_SMTP_FIELD_INVALID},
                     {IDC_SMTP_CONTENTS_ORIGINAL, IDS_SMTP_CONTENTS_FROM_INVALID},
                     {IDC_SMTP_CONTENTS_NEW, IDS_SMTP_CONTENTS_TO_INVALID}};
    // Every text is checked for its pattern before any counts are compared, so a malformed text is
    // reported as such and not as an unbalanced list.
    for (const auto &p : kPatterns)
      DDV_UrlPattern(&x, Text(this, p.edit), p.message, p.edit);
    // "{a, b}" against "{x, y}" is 2 and 2 and passes; "{a, b}" against "x" is 2 and 0 and fails.
    // "{a}" and "a" differ too, as 1 and 0. Plain and empty texts both count 0, so a plain
    // original may have an empty replacement.
    auto count = [this](int id) { return RwBraceItemCount(Text(this, id)); };
    if (count(IDC_SMTP_FROM_ORIGINAL) != count(IDC_SMTP_FROM_NEW))
      FailAt(dx, IDC_SMTP_FROM_ORIGINAL, IDS_SMTP_SENDER_UNBALANCED);
    if (count(IDC_SMTP_TO_ORIGINAL) != count(IDC_SMTP_TO_NEW))
      FailAt(dx, IDC_SMTP_TO_ORIGINAL, IDS_SMTP_RECIPIENT_UNBALANCED);
    // All three texts must agree, so a list of two fields needs two items in both contents. The
    // focus goes to the field edit whichever of the contents differs.
    int field = count(IDC_SMTP_FIELD);
    if (field != count(IDC_SMTP_CONTENTS_ORIGINAL) || field != count(IDC_SMTP_CONTENTS_NEW))
      FailAt(dx, IDC_SMTP_FIELD, IDS_SMTP_FIELD_UNBALANCED);
  }
  ApplyPolicy();
}

// ------------------------------------------------------------ Action2

IMPLEMENT_DYNCREATE(CSmtpResMore2Tab, CResPage)

BEGIN_MESSAGE_MAP(CSmtpResMore2Tab, CResPage)
  ON_BN_CLICKED(IDC_SMTP_CVP_NONE, OnCvpNone)
  ON_BN_CLICKED(IDC_SMTP_CVP_READ, OnCvpRead)
  ON_BN_CLICKED(IDC_SMTP_CVP_WRITE, OnCvpWrite)
END_MESSAGE_MAP()

CSmtpResMore2Tab::CSmtpResMore2Tab() : CResPage(IDD_SMTP_ACTION2) {}

void CSmtpResMore2Tab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  static const int kMime[] = {IDC_SMTP_STRIP_MIME};
  x.DDX_EditList(1, kMime, "content-type", 0);
  static const char *const kScanning[] = {"none", "check", "cure"};
  // Must stay ahead of ExchangeCvpServer and the partial-message question, since both read
  // av_setting back from the set.
  x.DDX_RadioChoice(IDC_SMTP_CVP_NONE, "av_setting", kScanning, 3, nullptr, 0);
  x.DDX_Text(IDC_SMTP_MAXSIZE, "maxsize", NXX_NUMBER);
  x.DDV_NumberRange(IDC_SMTP_MAXSIZE, 1, 2000000, NXX_NUMBER);
  static const char *const kChars[] = {"8 bit", "7 bit (no ctrl chars)"};
  x.DDX_RadioChoice(IDC_SMTP_8BIT, "allowed_chars", kChars, 2, nullptr, 0);
  ExchangeCvpServer(x, IDC_SMTP_CVP_SERVER, set);
  // Asked only when content vectoring is on and the text does not strip partial messages yet. Yes
  // changes the edit and fails this save; on the next OK the text contains "message/partial", so
  // the question is not repeated. No lets the save go on with the text unchanged.
  if (saving && strcasecmp(GetAttrString(set, NxAtom("av_setting")), "none") != 0) {
    CString mime = Text(this, IDC_SMTP_STRIP_MIME);
    if (!RwStripsPartialMessages(mime) &&
        AfxMessageBox(IDS_SMTP_ADD_PARTIAL, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      // The user sees the new text and confirms it with OK again.
      SetDlgItemText(IDC_SMTP_STRIP_MIME, RwAddPartialMessages(mime));
      dx->PrepareEditCtrl(IDC_SMTP_STRIP_MIME);
      dx->Fail();
    }
  }
  // Comes after the question, so a text that is about to be replaced is not checked first.
  if (saving)
    DDV_UrlPattern(&x, Text(this, IDC_SMTP_STRIP_MIME), IDS_SMTP_STRIP_MIME_INVALID, IDC_SMTP_STRIP_MIME);
  ApplyPolicy();
}

BOOL CSmtpResMore2Tab::OnInitDialog()
{
  // The base call runs the loading exchange that sets the radios. The combo can follow the None
  // radio only after that; done earlier, it would follow the template's initial state.
  BOOL result = CResPage::OnInitDialog();
  FollowCvpNone(IDC_SMTP_CVP_SERVER, IDC_SMTP_CVP_NONE);
  return result;
}

// The three handlers do the same because FollowCvpNone looks at the None radio itself, whichever
// button was clicked. A newly added scanning radio would need its own entry in the message map to
// keep the combo in step.
void CSmtpResMore2Tab::OnCvpNone() { FollowCvpNone(IDC_SMTP_CVP_SERVER, IDC_SMTP_CVP_NONE); }
void CSmtpResMore2Tab::OnCvpRead() { FollowCvpNone(IDC_SMTP_CVP_SERVER, IDC_SMTP_CVP_NONE); }
void CSmtpResMore2Tab::OnCvpWrite() { FollowCvpNone(IDC_SMTP_CVP_SERVER, IDC_SMTP_CVP_NONE); }
