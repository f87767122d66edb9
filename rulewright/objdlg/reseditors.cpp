#include "objdlg/reseditors.h"

#include <strings.h>

#include <memory>

#include "common/nxbaseobj.h"
#include "common/nxedrescheck.h"
#include "common/nxobjeditors.h"
#include "common/nxresobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objdlg/ftppages.h"
#include "objdlg/qduridlg.h"
#include "objdlg/res/rwresres.h"
#include "objdlg/smtppages.h"
#include "objdlg/uripages.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"
#include "rules/editcopy.h"

IMPLEMENT_DYNAMIC(CNxPropertySheetUri, CNxPropertySheet)

CNxPropertySheetUri::CNxPropertySheetUri(UINT captionId, CWnd *parent, UINT selectPage, unsigned required)
    : CNxPropertySheet(captionId, parent, selectPage, required)
{
}

CNxPropertySheetUri::CNxPropertySheetUri(const char *caption, CWnd *parent, UINT selectPage, unsigned required)
    : CNxPropertySheet(caption, parent, selectPage, required)
{
}

namespace {

RwUriMatchPageMaker g_fileMaker = nullptr;
RwUriMatchPageMaker g_ufpMaker = nullptr;

// What a new resource of each kind starts with, as set text.
const char kResponse[] =
    ":response (\"\" :strip_java (false) :strip_script_tags (false) :strip_applet_tags (false) "
    ":strip_active_tags (false) :av_setting (none) :av_server (\"\") :resp_magic (\"\") :multi_magic (false))";

const char kUriDefaults[] =
    ":list (\"\") :redirect_to (\"\") :ufpserver (\"\") :ufp_categories (\"\") "
    ":connection_method (\"\" : (Transparent) : (Proxy))";

const char kTrafficUriDefaults[] =
    ":spec_select (\"wild cards\") :host (\"*\") :query (\"*\") :redirect_to (\"\") :ufpserver (\"\") "
    ":ufp_categories (\"\") :method (\"{GET}\") :scheme (\"{http}\") :other_scheme (\"\") :other_method (\"\") "
    ":multi_method_val (1) :multi_method (\"\" : (GET)) :multi_scheme_val (1) :multi_scheme (\"\" : (http)) "
    ":except_track (\"\" :icon (empty))";

const char kSmtpDefaults[] =
    ": (match_from : (\"\")) : (match_to : (\"\")) : (from : (\"\") : (\"\")) : (to : (\"\") : (\"\")) "
    ": (user_field : (\"\") : (\"\") : (\"\")) : (content-type : (\"\")) "
    ":allowed_chars (\"8 bit\") :av_setting (none) :av_server (\"\")";

const char kFtpDefaults[] = ":method (\"\") :method_val (0) :path (\"\") :av_setting (none) :av_server (\"\")";

// Writes the attributes of the text into the object's set: keyed ones
// replace what is there, list entries are appended. Then the object's
// category and the store are marked changed.
void WriteDefaults(CNxObject *object, std::initializer_list<const char *> parts)
{
  NxSet *set = object->GetSet();
  if (!set)
    return;
  std::string text = "(defaults";
  for (const char *part : parts)
    text += std::string(" ") + part;
  text += ")";
  NxSet *defaults = nxset_addref(nxset_from_string(text.c_str()));
  if (!defaults)
    return;
  for (int i = 0; i < defaults->Count(); ++i) {
    const NxAtom &key = defaults->KeyAt(i);
    NxSet *value = defaults->ValueAt(i);
    if (key.Text()[0])
      set->Set(key, value);
    else
      set->Add(key, value);
  }
  nxset_release(defaults);
  object->MarkModified();
}

void UriDefaults(CNxObject *object) { WriteDefaults(object, {kResponse, kUriDefaults}); }
void TrafficUriDefaults(CNxObject *object) { WriteDefaults(object, {kResponse, kTrafficUriDefaults}); }
void SmtpDefaults(CNxObject *object) { WriteDefaults(object, {kSmtpDefaults}); }
void FtpDefaults(CNxObject *object) { WriteDefaults(object, {kFtpDefaults}); }

// OK: the object takes the copy over; the result says whether its name or
// colour changed.
int TakeOver(CNxObject *object, NxSet *copy)
{
  int differs = object->DiffersFrom(copy);
  object->AssignSet(copy);
  return differs ? 0 : 1;
}

// A page that keeps a match page's place in the sheet until its own page
// is there.
class CUriPlaceholderPage : public CNxPropertyPage {
public:
  explicit CUriPlaceholderPage(UINT templateId) : CNxPropertyPage(templateId) {}
};

// The placeholder's template: the page's title and a note, added only while
// no maker supplies the page (its own template then comes with it).
void AddPlaceholderTemplate(UINT templateId, const char *caption)
{
  if (NxFindDialogTemplate(templateId))
    return;
  static const NxDlgItem kItems[] = {
      {IDC_STATIC, NX_CTL_STATIC, "This page is not available in this version.", 0, 10, 10, 250, 10},
  };
  static NxDlgTemplate tmpl[2] = {
      {IDD_URI_FILE_PAGE, "File", WS_CHILD, 0, 0, 270, 165, nullptr, 8, kItems, 1},
      {IDD_URI_UFP_PAGE, "UFP", WS_CHILD, 0, 0, 270, 165, nullptr, 8, kItems, 1},
  };
  for (NxDlgTemplate &t : tmpl)
    if (t.id == templateId && caption)
      NxAddDialogTemplates(&t, 1);
}

CNxPropertyPage *MakeMatchPage(RwUriMatchPageMaker maker, UINT templateId, const char *caption)
{
  if (maker)
    if (CNxPropertyPage *page = maker())
      return page;
  AddPlaceholderTemplate(templateId, caption);
  return new CUriPlaceholderPage(templateId);
}

int EditUri(CNxObject *object, int, int) { return RwEditUriResource(object); }
int EditTrafficUri(CNxObject *object, int, int) { return RwEditTrafficUriResource(object); }
int EditSmtp(CNxObject *object, int, int) { return RwEditSmtpResource(object); }
int EditFtp(CNxObject *object, int, int) { return RwEditFtpResource(object); }

const NxObjectEditor kUriEditor = {EditUri, UriDefaults};
const NxObjectEditor kTrafficUriEditor = {EditTrafficUri, TrafficUriDefaults};
const NxObjectEditor kSmtpEditor = {EditSmtp, SmtpDefaults};
const NxObjectEditor kFtpEditor = {EditFtp, FtpDefaults};

}  // namespace

void RwSetUriMatchPageMakers(RwUriMatchPageMaker fileMaker, RwUriMatchPageMaker ufpMaker)
{
  g_fileMaker = fileMaker;
  g_ufpMaker = ufpMaker;
}

int RwEditUriResource(CNxObject *object)
{
  if (!object || !object->GetSet())
    return 2;
  RwAddResourceEditorResources();
  CNxPropertySheetUri sheet(IDS_URI_DEFINITION, nullptr, 0, RW_RESOURCE_PERMISSION);
  CUriResObjDlgWildCardTab wildCard;
  std::unique_ptr<CNxPropertyPage> file(MakeMatchPage(g_fileMaker, IDD_URI_FILE_PAGE, "File"));
  std::unique_ptr<CNxPropertyPage> ufp(MakeMatchPage(g_ufpMaker, IDD_URI_UFP_PAGE, "UFP"));
  CUriResObjDlgMoreTab action;
  CUriResObjDlgGeneralTab general(object->GetCategory(), &wildCard, file.get(), ufp.get(), &action, &sheet);

  NxSet *copy = RwCopyObjectSet(object);
  const CString storedSpec = GetAttrString(copy, NxAtom("spec_select"));
  sheet.set = copy;
  for (CNxPropertyPage *page : {static_cast<CNxPropertyPage *>(&general), static_cast<CNxPropertyPage *>(&wildCard),
                                file.get(), ufp.get(), static_cast<CNxPropertyPage *>(&action)}) {
    page->set = copy;
    page->keepsStored = RwEditsStoredObject(object);
  }
  sheet.AddPage(&general);
  const char *spec = GetAttrString(copy, NxAtom("spec_select"));
  if (!strcasecmp(spec, "file"))
    sheet.AddPage(file.get());
  else if (!strcasecmp(spec, "ufp"))
    sheet.AddPage(ufp.get());
  else
    sheet.AddPage(&wildCard);
  sheet.AddPage(&action);
  if (!RwRunOnCopy(sheet, copy))
    return 2;
  // A match method chosen in this sheet keeps only its own data. One kept
  // as stored keeps the rest too (a UFP server beside wild cards): an OK
  // that changed no method, a rename, writes the resource as it was. Empty
  // wild cards match everything, whether or not a page was touched.
  spec = GetAttrString(copy, NxAtom("spec_select"));
  if (!strcasecmp(spec, "wild cards"))
    StarEmptyWildCards(copy);
  if (!strcasecmp(spec, storedSpec))
    return TakeOver(object, copy);
  if (strcasecmp(spec, "file") != 0)
    copy->Remove(NxAtom("list"));
  if (strcasecmp(spec, "ufp") != 0) {
    copy->Remove(NxAtom("ufpserver"));
    copy->Remove(NxAtom("ufp_categories"));
  }
  return TakeOver(object, copy);
}

int RwEditTrafficUriResource(CNxObject *object)
{
  if (!object || !object->GetSet())
    return 2;
  RwAddResourceEditorResources();
  NxSet *copy = RwCopyObjectSet(object);
  CQDUriDlg dialog(copy, nullptr);
  if (!RwRunOnCopy(dialog, copy))
    return 2;
  return TakeOver(object, copy);
}

namespace {

// atOk, when given, makes what every OK of the kind makes of the copy.
int RunResourceSheet(CNxObject *object, UINT captionId, std::initializer_list<CNxPropertyPage *> pages,
                     void (*atOk)(NxSet *copy) = nullptr)
{
  NxSet *copy = RwCopyObjectSet(object);
  CNxPropertySheet sheet(captionId, nullptr, 0, RW_RESOURCE_PERMISSION);
  sheet.set = copy;
  for (CNxPropertyPage *page : pages) {
    page->set = copy;
    page->keepsStored = RwEditsStoredObject(object);
    sheet.AddPage(page);
  }
  if (!RwRunOnCopy(sheet, copy))
    return 2;
  if (atOk)
    atOk(copy);
  return TakeOver(object, copy);
}

// An FTP resource without a path matches every path.
void StarEmptyPath(NxSet *copy) { EnsureAttrOrStar("path", copy); }

}  // namespace

int RwEditSmtpResource(CNxObject *object)
{
  if (!object || !object->GetSet())
    return 2;
  RwAddResourceEditorResources();
  CSmtpResGeneralTab general(object->GetCategory());
  CSmtpResAddressTab match;
  CSmtpResMoreTab action1;
  CSmtpResMore2Tab action2;
  return RunResourceSheet(object, IDS_SMTP_DEFINITION, {&general, &match, &action1, &action2});
}

int RwEditFtpResource(CNxObject *object)
{
  if (!object || !object->GetSet())
    return 2;
  RwAddResourceEditorResources();
  CFtpResGeneralTab general(object->GetCategory());
  CFtpResMatchTab match;
  CFtpResActionTab action;
  return RunResourceSheet(object, IDS_FTP_DEFINITION, {&general, &match, &action}, StarEmptyPath);
}

void RwRegisterResourceEditors()
{
  RwAddResourceEditorResources();
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUriResObj), &kUriEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxETMUriResObj), &kTrafficUriEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxSmtpResObj), &kSmtpEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxFtpResObj), &kFtpEditor);
}
