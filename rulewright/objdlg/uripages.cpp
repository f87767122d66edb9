/*
 * Carries a URI resource between its set and three pages: general settings, wild card matching and
 * the action on the content. Each exchange moves the controls first, then runs the checks due at
 * OK on the values just stored, then greys what does not apply, and applies the write policy last.
 * The pages share one set, so the connection method and match type held there decide which
 * controls the Wild Card and Action pages leave open. General also swaps the sheet's match page
 * while keeping Action behind it.
 */
#include "objdlg/uripages.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxedrescheck.h"
#include "common/nxedvalid.h"
#include "common/nxx.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwresres.h"
#include "platform/core/msgbox.h"

namespace {

// The bit numbers tie each name to its place in the stored value, so renumbering them would change
// what existing resources mean.
const NxxBitName kSchemeBits[] = {{"http", 0}, {"ftp", 1},  {"gopher", 2}, {"mailto", 3},
                                  {"news", 4}, {"wais", 5}, {nullptr, 0}};
const NxxBitName kMethodBits[] = {{"GET", 0}, {"POST", 1}, {"HEAD", 2}, {"PUT", 3}, {nullptr, 0}};
// These two arrays run parallel to the name tables above: the exchange uses one index for both, so
// a new scheme or method needs an entry at the same place in each.
const int kSchemeChecks[] = {IDC_URI_HTTP, IDC_URI_FTP, IDC_URI_GOPHER, IDC_URI_MAILTO, IDC_URI_NEWS, IDC_URI_WAIS};
const int kMethodChecks[] = {IDC_URI_GET, IDC_URI_POST, IDC_URI_HEAD, IDC_URI_PUT};

bool Tunneling(NxSet *set) { return RwListHas(set, "connection_method", "Tunneling"); }

// The stored word may be in any case, so callers compare it with strcasecmp.
const char *Spec(NxSet *set) { return GetAttrString(set, NxAtom("spec_select")); }

}  // namespace

// Joins the typed text and the names with commas inside one pair of braces. With "https" typed and
// the names http and ftp the result is "{https,http,ftp}". The typed text goes in as it stands, so
// "a,b" gives two items. With nothing typed and no names the result is empty, without braces.
CString RwUriBraceList(const char *other, NxSet *names)
{
  CString items;
  if (other && *other)
    items = other;
  for (int i = 0; names && i < names->Count(); ++i) {
    if (!items.IsEmpty())
      items += ",";
    items += nxobj_name(names->ValueAt(i));
  }
  return items.IsEmpty() ? items : "{" + items + "}";
}

// Shows at most one warning, for a file or a UFP match, and none for wild cards. It changes
// nothing in the set and does not stop the save.
void RwUriTunnelNotice(NxSet *set)
{
  if (!Tunneling(set))
    return;
  if (!strcasecmp(Spec(set), "file"))
    AfxMessageBox(IDS_URI_TUNNEL_FILE, MB_OK | MB_ICONWARNING);
  else if (!strcasecmp(Spec(set), "ufp"))
    AfxMessageBox(IDS_URI_TUNNEL_UFP, MB_OK | MB_ICONWARNING);
}

// ------------------------------------------------------------ General

IMPLEMENT_DYNCREATE(CUriResObjDlgGeneralTab, CResPage)

BEGIN_MESSAGE_MAP(CUriResObjDlgGeneralTab, CResPage)
  ON_BN_CLICKED(IDC_URI_SPEC_WILDCARDS, OnSpecWildCards)
  ON_BN_CLICKED(IDC_URI_SPEC_FILE, OnSpecFile)
  ON_BN_CLICKED(IDC_URI_SPEC_UFP, OnSpecUfp)
END_MESSAGE_MAP()

CUriResObjDlgGeneralTab::CUriResObjDlgGeneralTab() : CResPage(IDD_URI_GENERAL) {}

// Takes the sheet and the pages that ShowMatchPage needs in order to swap the match page.
CUriResObjDlgGeneralTab::CUriResObjDlgGeneralTab(CNxObjectCategory *category, CNxPropertyPage *wildCard,
                                                 CNxPropertyPage *file, CNxPropertyPage *ufp,
                                                 CNxPropertyPage *action, CNxPropertySheet *sheet)
    : CResPage(IDD_URI_GENERAL), m_category(category), m_wildCard(wildCard), m_file(file), m_ufp(ufp),
      m_action(action), m_sheet(sheet)
{
}

void CUriResObjDlgGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  ExchangeIdentity(x, IDC_URI_NAME, IDC_URI_COMMENT, IDC_URI_COLOR);
  static const char *const kSpecs[] = {"wild cards", "file", "ufp"};
  // The sheet shows the Wild Card page for a resource without a type.
  x.DDX_RadioChoice(IDC_URI_SPEC_WILDCARDS, "spec_select", kSpecs, 3, nullptr, 0);
  ExchangeTrack(x, IDC_URI_TRACK_NONE, "uri_alertmenu");
  x.DDX_CheckInList(IDC_URI_TRANSPARENT, "connection_method", "Transparent", 1, 0);
  x.DDX_CheckInList(IDC_URI_PROXY, "connection_method", "Proxy", 0, 0);
  x.DDX_CheckInList(IDC_URI_TUNNELING, "connection_method", "Tunneling", 0, 0);
  // Placed after the exchanges so that both calls see the values just saved. The first gets the
  // exchange and so can fail it; the second only informs.
  if (TakeOkMark(dx)) {
    CheckUriMatchMethod(set, dx);
    RwUriTunnelNotice(set);
  }
  // This runs on every save, not just at OK. The three boxes above have already updated the list,
  // so a count of zero means that none is ticked.
  if (dx->m_bSaveAndValidate && nxobj_count(set->Find(NxAtom("connection_method"))) == 0)
    FailAt(dx, IDC_URI_TRANSPARENT, IDS_URI_NO_CONNECTION_METHOD, false);
  ApplyPolicy();
}

// Without a sheet, a match page or an Action page the sheet is left as it is. Page 0, General, is
// never removed; taking out page 1 again and again works because the later pages move up.
void CUriResObjDlgGeneralTab::ShowMatchPage(CNxPropertyPage *page)
{
  if (!m_sheet || !page || !m_action)
    return;
  // The match page and Action follow General; both are put back.
  while (m_sheet->GetPageCount() > 1)
    m_sheet->RemovePage(1);
  // Both pages get the sheet's set before they are added, so that they edit the same data as
  // General.
  page->set = m_sheet->set;
  m_action->set = m_sheet->set;
  m_sheet->AddPage(page);
  m_sheet->AddPage(m_action);
}

// ------------------------------------------------------------ Wild Card

IMPLEMENT_DYNCREATE(CUriResObjDlgWildCardTab, CResPage)

CUriResObjDlgWildCardTab::CUriResObjDlgWildCardTab() : CResPage(IDD_URI_WILDCARD) {}

BOOL CUriResObjDlgWildCardTab::OnInitDialog() { return CResPage::OnInitDialog(); }

void CUriResObjDlgWildCardTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  x.DDX_Text(IDC_URI_HOST, "host", 0);
  x.DDX_Text(IDC_URI_PATH, "path", 0);
  x.DDX_Text(IDC_URI_QUERY, "query", 0);
  // The order matters on a save: the boxes set the bits, BitsToList turns the bits into names, and
  // the brace lists further down are built from those names.
  for (int i = 0; kSchemeBits[i].name; ++i)
    x.DDX_CheckBit(kSchemeChecks[i], "multi_scheme_val", kSchemeBits[i].bit);
  for (int i = 0; kMethodBits[i].name; ++i)
    x.DDX_CheckBit(kMethodChecks[i], "multi_method_val", kMethodBits[i].bit);
  x.DDX_BitsToList("multi_scheme_val", "multi_scheme", kSchemeBits);
  x.DDX_BitsToList("multi_method_val", "multi_method", kMethodBits);
  x.DDX_Text(IDC_URI_SCHEME_OTHER, "other_scheme", 0);
  x.DDX_Text(IDC_URI_METHOD_OTHER, "other_method", 0);
  if (saving) {
    // The checks read the set, not the controls, so they must follow the text exchanges that
    // stored the values.
    const NxAtom host("host"), path("path");
    DDV_UrlPattern(&x, GetAttrString(set, host), IDS_URI_HOST_INVALID, IDC_URI_HOST);
    DDV_UrlPattern(&x, GetAttrString(set, path), IDS_URI_PATH_INVALID, IDC_URI_PATH);
    DDV_UrlPattern(&x, GetAttrString(set, NxAtom("query")), IDS_URI_QUERY_INVALID, IDC_URI_QUERY);
    DDV_UrlPattern(&x, GetAttrString(set, NxAtom("other_method")), IDS_URI_METHOD_OTHER_INVALID,
                   IDC_URI_METHOD_OTHER);
    DDV_UrlPattern(&x, GetAttrString(set, NxAtom("other_scheme")), IDS_URI_SCHEME_OTHER_INVALID,
                   IDC_URI_SCHEME_OTHER);
    // Only host and path are held to lower case; the query and the two typed lists may contain
    // capitals.
    DDV_NoUpperCase(&x, GetAttrString(set, host), IDS_URI_HOST_UPPER, IDC_URI_HOST);
    DDV_NoUpperCase(&x, GetAttrString(set, path), IDS_PATH_UPPER, IDC_URI_PATH);
    // The combined scheme and method are derived values, rebuilt on every save from the typed text
    // and the ticked names. A change made to them elsewhere would be overwritten here.
    SetAttrString(set, NxAtom("scheme"),
                  RwUriBraceList(GetAttrString(set, NxAtom("other_scheme")), set->Find(NxAtom("multi_scheme"))));
    SetAttrString(set, NxAtom("method"),
                  RwUriBraceList(GetAttrString(set, NxAtom("other_method")), set->Find(NxAtom("multi_method"))));
  }
  if (TakeOkMark(dx))
    CheckUriMatchMethod(set, dx);
  // Tunneling matches the server only: the host stays, the rest goes grey.
  bool open = !Tunneling(set);
  // The counts are written by hand and must match the lengths of the arrays.
  EnableControls(kSchemeChecks, 6, open);
  EnableControls(kMethodChecks, 4, open);
  static const int kOthers[] = {IDC_URI_SCHEME_OTHER, IDC_URI_METHOD_OTHER, IDC_URI_PATH, IDC_URI_QUERY};
  EnableControls(kOthers, 4, open);
  // Comes after the enabling above, so that opening a control for the match type cannot undo what
  // the write policy decides.
  ApplyPolicy();
}

// ------------------------------------------------------------ Action

IMPLEMENT_DYNCREATE(CUriResObjDlgMoreTab, CResPage)

BEGIN_MESSAGE_MAP(CUriResObjDlgMoreTab, CResPage)
  ON_BN_CLICKED(IDC_URI_CVP_NONE, OnCvpNone)
  ON_BN_CLICKED(IDC_URI_CVP_READ, OnCvpRead)
  ON_BN_CLICKED(IDC_URI_CVP_WRITE, OnCvpWrite)
END_MESSAGE_MAP()

CUriResObjDlgMoreTab::CUriResObjDlgMoreTab() : CResPage(IDD_URI_ACTION) {}

void CUriResObjDlgMoreTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  bool saving = dx->m_bSaveAndValidate;
  // The content settings live in a nested set. A resource without one gets an empty one attached
  // here, on a load as well as a save, so the exchange below has a place to read and write.
  NxSet *response = set->Find(NxAtom("response"));
  if (!response) {
    response = new NxSet(NxAtom(""));
    set->Set(NxAtom("response"), response);
  }
  CNxDataExchange r(dx, response, this);
  // On a save the text field is first made to follow the box, because the exchange of "resp_magic"
  // below reads the field. Doing this later would store the previous text.
  if (saving)
    SetDlgItemText(IDC_URI_MAGIC, IsDlgButtonChecked(IDC_URI_BLOCK_JAVA) ? "cafebabe" : "");
  // One box feeds two attributes, so a save always gives them the same value.
  r.DDX_CheckBool(IDC_URI_BLOCK_JAVA, "multi_magic", "true", "false");
  r.DDX_CheckBool(IDC_URI_BLOCK_JAVA, "strip_java", "true", "false");
  static const char *const kScanning[] = {"none", "check", "cure"};
  r.DDX_RadioChoice(IDC_URI_CVP_NONE, "av_setting", kScanning, 3, nullptr, 0);
  r.DDX_Text(IDC_URI_MAGIC, "resp_magic", 0);
  r.DDX_CheckBool(IDC_URI_STRIP_SCRIPT, "strip_script_tags", "true", "false");
  r.DDX_CheckBool(IDC_URI_STRIP_APPLET, "strip_applet_tags", "true", "false");
  r.DDX_CheckBool(IDC_URI_STRIP_ACTIVEX, "strip_active_tags", "true", "false");
  ExchangeCvpServer(r, IDC_URI_CVP_SERVER, response);
  // The redirection belongs to the resource itself, so it needs a second exchange over the outer
  // set.
  CNxDataExchange x(dx, set, this);
  x.DDX_Text(IDC_URI_REDIRECT, "redirect_to", 0);
  if (TakeOkMark(dx)) {
    CheckUriMatchMethod(set, dx);
    RwUriTunnelNotice(set);
  }
  // Tunneling, and a UFP match whose answers are cached, leave nothing to act on.
  bool open = !Tunneling(set) && (strcasecmp(Spec(set), "ufp") != 0 || nxobj_cacheufp_mode(set) == 0);
  // With a UFP match the caching mode decides: mode 0 leaves these controls open, another mode
  // greys all nine. For wild cards or a file the caching mode is ignored and only Tunneling closes
  // them.
  static const int kActions[] = {IDC_URI_REDIRECT,   IDC_URI_STRIP_SCRIPT, IDC_URI_STRIP_APPLET,
                                 IDC_URI_STRIP_ACTIVEX, IDC_URI_CVP_SERVER, IDC_URI_CVP_NONE,
                                 IDC_URI_CVP_READ,   IDC_URI_CVP_WRITE,    IDC_URI_BLOCK_JAVA};
  EnableControls(kActions, 9, open);
  ApplyPolicy();
}

BOOL CUriResObjDlgMoreTab::OnInitDialog()
{
  // The base class goes first, so that the radio tested next has its initial state. If None is
  // checked, the server control is brought in line at once, without waiting for a click.
  BOOL result = CResPage::OnInitDialog();
  if (IsDlgButtonChecked(IDC_URI_CVP_NONE))
    FollowCvpNone(IDC_URI_CVP_SERVER, IDC_URI_CVP_NONE);
  return result;
}

// All three handlers pass the same two controls, so the outcome rests on the state of the None
// radio and not on which handler ran.
void CUriResObjDlgMoreTab::OnCvpNone() { FollowCvpNone(IDC_URI_CVP_SERVER, IDC_URI_CVP_NONE); }
void CUriResObjDlgMoreTab::OnCvpRead() { FollowCvpNone(IDC_URI_CVP_SERVER, IDC_URI_CVP_NONE); }
void CUriResObjDlgMoreTab::OnCvpWrite() { FollowCvpNone(IDC_URI_CVP_SERVER, IDC_URI_CVP_NONE); }
