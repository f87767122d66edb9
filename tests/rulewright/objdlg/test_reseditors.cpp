// The resource editors: the attributes a new resource starts with, which
// sheet each kind opens, and what the URI sheet keeps of its match
// methods, wild cards, connection methods and actions.
#include <gtest/gtest.h>

#include <string>

#include "objdlg/reseditors.h"
#include "objdlg/uripages.h"
#include "objdlg/urimatchpages.h"
#include "tests/rulewright/objdlg/resfixture.h"

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ResourceEditorTest : public ResourceSheetFixture {};

// Expected from both InitDefaults and Edit on a resource of the base kind.
const char kNotEditable[] = "The properties of this object cannot be edited by this version of the software!";

// Each case files a resource holding only its type, runs InitDefaults and compares the whole set
// as text, so a missing, extra or reordered attribute fails. The second half checks that the base
// kind gets a message box and no change.
TEST_F(ResourceEditorTest, ANewResourceStartsWithItsKindsDefaults)
{
  // Shared by the two URI kinds, which nest these settings under :response. The smtp and ftp kinds
  // carry av_setting and av_server at the top level instead.
  const std::string response =
      ":response (\"\" :strip_java (false) :strip_script_tags (false) :strip_applet_tags (false) "
      ":strip_active_tags (false) :av_setting (none) :av_server (\"\") :resp_magic (\"\") :multi_magic (false))";
  struct Case {
    const char *set;
    std::string expected;
  } cases[] = {
      {"(u1 :type (uri))",
       "(u1 :type (uri) " + response +
           " :list (\"\") :redirect_to (\"\") :ufpserver (\"\") :ufp_categories (\"\") "
           ":connection_method (\"\" : (Transparent) : (Proxy)))"},
      {"(t1 :type (etm-uri))",
       "(t1 :type (etm-uri) " + response +
           " :spec_select (\"wild cards\") :host (\"*\") :query (\"*\") :redirect_to (\"\") :ufpserver (\"\") "
           ":ufp_categories (\"\") :method (\"{GET}\") :scheme (\"{http}\") :other_scheme (\"\") "
           ":other_method (\"\") :multi_method_val (1) :multi_method (\"\" : (GET)) :multi_scheme_val (1) "
           ":multi_scheme (\"\" : (http)) :except_track (\"\" :icon (empty)))"},
      {"(s1 :type (smtp))",
       "(s1 :type (smtp) : (match_from : (\"\")) : (match_to : (\"\")) : (from : (\"\") : (\"\")) "
       ": (to : (\"\") : (\"\")) : (user_field : (\"\") : (\"\") : (\"\")) : (content-type : (\"\")) "
       ":allowed_chars (\"8 bit\") :av_setting (none) :av_server (\"\"))"},
      {"(f1 :type (ftp))",
       "(f1 :type (ftp) :method (\"\") :method_val (0) :path (\"\") :av_setting (none) :av_server (\"\"))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.set);
    CNxObject *resource = Resource(c.set);
    ASSERT_NE(resource, nullptr);
    // Cleared after the resource is filed, so the mark checked below can only come from
    // InitDefaults.
    store.SetObjectsModified(0);
    resource->InitDefaults();
    // The expected text is parsed and printed through the same SetText as the actual set, so
    // differences in spacing or quoting between the literal and the printer do not matter. The
    // reference taken here is released after the comparison.
    NxSet *expected = nxset_addref(ParseSet(c.expected));
    EXPECT_EQ(SetText(resource->GetSet()), SetText(expected));
    nxset_release(expected);
    EXPECT_TRUE(store.IsObjectsModified()) << "a filed resource marks the store";
  }
  EXPECT_TRUE(boxes.Shown().empty());

  // The base kind has neither editor nor defaults.
  CNxObject *plain = new CNxResObj;
  plain->AttachSet(ParseSet("(odd :type (dcom) :color (red))"));
  ASSERT_TRUE(store.GetCategory(NXCAT_RESOURCES)->Add(plain, nullptr));
  std::string before = SetText(plain->GetSet());
  // The answer is set before the call that raises the box, and again before Edit, which raises a
  // second one.
  boxes.Answer(IDOK);
  plain->InitDefaults();
  // An ASSERT, because the next line indexes the first entry. The count of one also confirms that
  // the loop and the set-up above raised no box.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, kNotEditable);
  EXPECT_EQ(SetText(plain->GetSet()), before);
  boxes.Answer(IDOK);
  // Refusing to edit gives the same result as Cancel, 2, so a caller sees no change.
  EXPECT_EQ(plain->Edit(), 2);
  EXPECT_EQ(LastBox(), kNotEditable);
}

// Each kind opens its sheet with its pages in order; OK answers by whether
// the name or colour changed, Cancel leaves the resource as it was.
TEST_F(ResourceEditorTest, EachKindOpensItsSheet)
{
  struct Case {
    const char *set, *caption;
    std::vector<std::string> tabs;
    // The edit control holding the name, used for both the rename and the cancelled rename.
    int nameEdit;
  } cases[] = {
      {"(u1 :type (uri) :spec_select (\"wild cards\") :connection_method (: (Proxy)) :color (blue))",
       "URI Definition", {"General", "Match", "Action"}, IDC_URI_NAME},
      {"(s1 :type (smtp) :color (blue))", "SMTP Definition", {"General", "Match", "Action1", "Action2"},
       IDC_SMTP_NAME},
      {"(f1 :type (ftp) :method_val (1) :path (\"*\") :color (blue))", "FTP Definition",
       {"General", "Match", "Action"}, IDC_FTP_NAME},
  };
  // Every case already has :color (blue), so a plain OK changes neither name nor colour and must
  // answer 1. Typing "renamed" then makes it 0.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    CNxObject *resource = Resource(c.set);
    std::vector<std::string> tabs;
    EXPECT_EQ(EditObject(resource, c.caption,
                         [&](NxDialogDriver &d) {
                           tabs = Tabs(d);
                           d.Click(IDOK);
                         }),
              1);
    EXPECT_EQ(tabs, c.tabs);
    EXPECT_EQ(EditObject(resource, c.caption,
                         [&](NxDialogDriver &d) {
                           d.Type(c.nameEdit, "renamed");
                           d.Click(IDOK);
                         }),
              0);
    EXPECT_EQ(std::string(resource->GetName()), "renamed");
    std::string before = SetText(resource->GetSet());
    EXPECT_EQ(EditObject(resource, c.caption,
                         [&](NxDialogDriver &d) {
                           d.Type(c.nameEdit, "again");
                           d.Click(IDCANCEL);
                         }),
              2);
    EXPECT_EQ(SetText(resource->GetSet()), before);
    // Every pass renames its resource to "renamed", so this one leaves its category to free the
    // name for the next pass. It is removed before the delete so that the category is not left
    // holding a dead pointer.
    resource->GetCategory()->Remove(resource, nullptr);
    delete resource;
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

// With the match pages the program installs at start-up, switching the
// match method swaps the one match page and keeps three.
TEST_F(ResourceEditorTest, SwitchingTheMatchMethodKeepsThreePages)
{
  // Supplies the File and UFP pages that the clicks below switch to; the wild cards page needs no
  // maker here.
  RwSetUriMatchPageMakers(RwMakeUriFilePage, RwMakeUriUfpPage);
  CNxObject *uri = Resource("(u1 :type (uri) :spec_select (\"wild cards\") :connection_method (: (Proxy)) :color (red))");
  std::vector<std::string> afterFile, afterUfp, afterBack;
  bool file = false, ufp = false, wildCards = false;
  EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
    d.Click(IDC_URI_SPEC_FILE);
    afterFile = Tabs(d);
    // All three match pages carry the tab title "Match", so the titles cannot show whether the
    // swap happened. The type of page 1, between General and Action, does, and it has to be read
    // while the sheet is open.
    file = dynamic_cast<CUriResObjDlgFileTab *>(d.Sheet()->GetPage(1)) != nullptr;
    d.Click(IDC_URI_SPEC_UFP);
    afterUfp = Tabs(d);
    ufp = dynamic_cast<CUriUfpMatchPage *>(d.Sheet()->GetPage(1)) != nullptr;
    d.Click(IDC_URI_SPEC_WILDCARDS);
    afterBack = Tabs(d);
    wildCards = dynamic_cast<CUriResObjDlgWildCardTab *>(d.Sheet()->GetPage(1)) != nullptr;
    d.Click(IDCANCEL);
  });
  const std::vector<std::string> three{"General", "Match", "Action"};
  EXPECT_EQ(afterFile, three);
  EXPECT_TRUE(file);
  EXPECT_EQ(afterUfp, three);
  EXPECT_TRUE(ufp);
  EXPECT_EQ(afterBack, three);
  EXPECT_TRUE(wildCards);
}

// Both cases start with the data of File and of UFP together, so switching to wild cards must drop
// all three attributes whichever method was selected before.
TEST_F(ResourceEditorTest, LeavingAMatchMethodDropsItsData)
{
  struct Case {
    const char *what, *spec;
  } cases[] = {{"file", "file"}, {"ufp", "ufp"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // For "file" this gives (u-file :type (uri) :spec_select (file) ...). The case name is part of
    // the resource name because both resources stay filed at once.
    CNxObject *uri = Resource(std::string("(u-") + c.what + " :type (uri) :spec_select (" + c.spec +
                              ") :connection_method (: (Proxy)) :list (urls.txt) "
                              ":ufpserver (:type (refobj) :refname (\"#_url-filter\")) :ufp_categories (: (News)) :color (red))");
    int result = EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
      d.Click(IDC_URI_SPEC_WILDCARDS);
      d.Click(IDOK);
    });
    // The answer is 1 although several attributes changed: only the name and colour count, and
    // neither was touched.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Attr(uri, "spec_select"), "wild cards");
    // Attr gives "<absent>" for an attribute that is not in the set, as opposed to "" for one
    // stored empty, so this proves removal rather than blanking.
    EXPECT_EQ(Attr(uri, "list"), "<absent>");
    EXPECT_EQ(Attr(uri, "ufpserver"), "<absent>");
    EXPECT_EQ(Attr(uri, "ufp_categories"), "<absent>");
    // OK on General filled the wild cards nobody gave.
    EXPECT_EQ(Attr(uri, "host"), "*");
  }
  // Staying with File keeps the resource as stored.
  CNxObject *file = Resource("(u-kept :type (uri) :spec_select (file) :connection_method (: (Proxy)) "
                             ":list (urls.txt) :ufpserver (\"\") :color (red))");
  EXPECT_EQ(EditObject(file, "URI Definition", [](NxDialogDriver &d) { d.Click(IDOK); }), 1);
  EXPECT_EQ(Attr(file, "list"), "urls.txt");
  // The empty ufpserver was there at the start and must survive as an empty value, not become
  // "<absent>".
  EXPECT_EQ(Attr(file, "ufpserver"), "");
}

// InitDefaults gives the uri kind none of the attributes checked below, as the defaults test
// shows, so the stars and spec_select must come from OK.
TEST_F(ResourceEditorTest, EmptyWildCardsMatchEverything)
{
  CNxObject *uri = Resource("(u1 :type (uri) :color (red))");
  uri->InitDefaults();
  int result = EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
    // The match page is brought up but left blank. The previous test covers the case where OK is
    // pressed without visiting it.
    d.SelectTab(1);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  for (const char *key : {"scheme", "other_scheme", "method", "other_method", "host", "path", "query"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Attr(uri, key), "*");
  }
  EXPECT_EQ(Attr(uri, "spec_select"), "wild cards");
}

// Follows the scheme and method choices into their three stored forms: the brace list, the bit
// value and the list of checked names. A second edit then reads the bits back into the check
// boxes.
TEST_F(ResourceEditorTest, SchemesAndMethodsBecomeBraceLists)
{
  CNxObject *uri = Resource("(u1 :type (uri) :spec_select (\"wild cards\") :connection_method (: (Proxy)) :color (red))");
  EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    // Typed before the boxes are clicked, but its first place in the stored list is a rule to
    // keep: the free text leads and the checked names follow.
    d.Type(IDC_URI_SCHEME_OTHER, "gopher2");
    d.Click(IDC_URI_HTTP);
    d.Click(IDC_URI_FTP);
    d.Click(IDC_URI_POST);
    d.Click(IDC_URI_PUT);
    d.Type(IDC_URI_HOST, "*.example.com");
    d.Click(IDOK);
  });
  EXPECT_EQ(Attr(uri, "scheme"), "{gopher2,http,ftp}");
  // Two checked boxes give the bits 1 + 2 = 3. The typed "gopher2" has no bit, and is missing from
  // multi_scheme too; it appears only in the brace list.
  EXPECT_EQ(Attr(uri, "multi_scheme_val"), "3");
  EXPECT_EQ(List(uri->GetSet(), "multi_scheme"), "http,ftp");
  EXPECT_EQ(Attr(uri, "method"), "{POST,PUT}");
  // POST and PUT together give 2 + 8 = 10. The value is a sum of bits, not a count of the checked
  // methods.
  EXPECT_EQ(Attr(uri, "multi_method_val"), "10");
  EXPECT_EQ(List(uri->GetSet(), "multi_method"), "POST,PUT");
  EXPECT_EQ(Attr(uri, "host"), "*.example.com");
  // The stored bits come back checked.
  int http = -1, gopher = -1;
  EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    http = d.Check(IDC_URI_HTTP);
    gopher = d.Check(IDC_URI_GOPHER);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(http, 1);
  // The typed "gopher2" must not check the Gopher box when the sheet is opened again.
  EXPECT_EQ(gopher, 0);
}

// One edit covers both the refusal and the recovery: the first OK fails with no method checked,
// and the second closes the sheet once Tunneling is chosen.
TEST_F(ResourceEditorTest, AtLeastOneConnectionMethod)
{
  CNxObject *uri = Resource("(u1 :type (uri) :spec_select (\"wild cards\") :connection_method (: (Proxy)) :color (red))");
  boxes.Answer(IDOK);
  bool open = false;
  int result = EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
    // Proxy is the only stored method, so this click clears it and leaves none checked.
    d.Click(IDC_URI_PROXY);
    d.Click(IDOK);
    open = d.IsOpen();
    d.Click(IDC_URI_TUNNELING);
    d.Click(IDOK);
  });
  EXPECT_TRUE(open);
  EXPECT_EQ(LastBox(), "You must select at least one Connection Method");
  // Replacing Proxy with Tunneling changes neither name nor colour, so the accepted OK still
  // answers 1.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(List(uri->GetSet(), "connection_method"), "Tunneling");
}

// Unlike the missing connection method, this combination raises a box without blocking: the single
// OK click both shows the message and closes the sheet, and the file list is kept.
TEST_F(ResourceEditorTest, TunnelingWithAFileOnlyInforms)
{
  CNxObject *uri = Resource("(u1 :type (uri) :spec_select (file) :list (urls.txt) :connection_method (: (Proxy)) :color (red))");
  boxes.Answer(IDOK);
  int result = EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
    d.Click(IDC_URI_PROXY);
    d.Click(IDC_URI_TUNNELING);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  CString tunnelWithFile;
  AfxLoadString(IDS_URI_TUNNEL_FILE, tunnelWithFile);
  // Without this check, a string that failed to load would be empty and could match an empty
  // message box below.
  EXPECT_FALSE(tunnelWithFile.IsEmpty());
  EXPECT_EQ(boxes.Shown()[0].text, tunnelWithFile.GetString());
  EXPECT_EQ(List(uri->GetSet(), "connection_method"), "Tunneling");
  EXPECT_EQ(Attr(uri, "list"), "urls.txt");
}

// Opens each resource, samples which controls are enabled and cancels. The two ufp cases differ
// only in :cacheufp apart from their names, so the cached server alone must account for the
// disabled Action page.
TEST_F(ResourceEditorTest, TunnelingAndCachedUfpLeaveLittleToEdit)
{
  struct Case {
    const char *what, *set;
    int matchPage;       // tab of the Wild Card page, or -1
    bool hostOnly;       // Wild Card page: only Host enabled
    bool actionEnabled;  // Action page
  } cases[] = {
      {"proxy", "(u1 :type (uri) :spec_select (\"wild cards\") :connection_method (: (Proxy)) :color (red))", 1, false, true},
      {"tunneling", "(u2 :type (uri) :spec_select (\"wild cards\") :connection_method (: (Tunneling)))", 1, true,
       false},
      {"ufp cached", "(u3 :type (uri) :spec_select (ufp) :cacheufp (server) :connection_method (: (Proxy)) :color (red))", -1,
       false, false},
      {"ufp uncached", "(u4 :type (uri) :spec_select (ufp) :cacheufp (none) :connection_method (: (Proxy)) :color (red))", -1,
       false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CNxObject *uri = Resource(c.set);
    // The starting values are the opposite of what the tunneling case expects, so that case cannot
    // pass unless the page was really read.
    bool host = false, path = true, http = true, other = true;
    std::vector<bool> action;
    EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
      // In the ufp cases page 1 is not the Wild Card page, so its controls are neither read here
      // nor checked below.
      if (c.matchPage >= 0) {
        d.SelectTab(c.matchPage);
        host = d.Enabled(IDC_URI_HOST);
        path = d.Enabled(IDC_URI_PATH);
        http = d.Enabled(IDC_URI_HTTP);
        other = d.Enabled(IDC_URI_SCHEME_OTHER);
      }
      d.SelectTab(2);
      for (int id : {IDC_URI_REDIRECT, IDC_URI_STRIP_SCRIPT, IDC_URI_BLOCK_JAVA, IDC_URI_CVP_READ})
        action.push_back(d.Enabled(id));
      d.Click(IDCANCEL);
    });
    if (c.matchPage >= 0) {
      EXPECT_TRUE(host);
      EXPECT_EQ(path, !c.hostOnly);
      EXPECT_EQ(http, !c.hostOnly);
      EXPECT_EQ(other, !c.hostOnly);
    }
    // All four sampled controls must agree. For tunneling that is four times false, while on the
    // match page Host alone stays enabled.
    EXPECT_EQ(action, std::vector<bool>(4, c.actionEnabled));
  }
}

TEST_F(ResourceEditorTest, BlockingJavaSetsTheSignature)
{
  CNxObject *uri = Resource("(u1 :type (uri) :spec_select (\"wild cards\") :connection_method (: (Proxy)) :color (red))");
  // Creates the response set with an empty resp_magic and strip_java false, the state from which
  // the first toggle starts.
  uri->InitDefaults();
  // Each call flips the box on the same resource and stores it, so the first call blocks Java and
  // the second unblocks it. The result joins resp_magic, strip_java and multi_magic with slashes;
  // after the second call resp_magic is empty, so the text begins with a slash.
  auto toggle = [&] {
    EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
      d.SelectTab(2);
      d.Click(IDC_URI_BLOCK_JAVA);
      d.Click(IDOK);
    });
    // Looked up again after each edit, so the values come from the set as OK left it.
    NxSet *response = uri->GetSet()->Find(NxAtom("response"));
    return Attr(response, "resp_magic") + "/" + Attr(response, "strip_java") + "/" + Attr(response, "multi_magic");
  };
  EXPECT_EQ(toggle(), "cafebabe/true/true");
  EXPECT_EQ(toggle(), "/false/false");
}

// The defaults set av_setting to none, so the server combo starts disabled. Choosing Read enables
// it, OK is refused while no server is picked, and the second OK succeeds after the first entry is
// selected.
TEST_F(ResourceEditorTest, ContentVectoringNeedsItsServer)
{
  CNxObject *uri = Resource("(u1 :type (uri) :spec_select (\"wild cards\") :connection_method (: (Proxy)) :color (red))");
  uri->InitDefaults();
  boxes.Answer(IDOK);
  // comboAtNone starts true and comboAtRead false, each the opposite of its expected value, so a
  // callback that never ran would fail the test.
  bool comboAtNone = true, comboAtRead = false, open = false;
  int result = EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
    d.SelectTab(2);
    comboAtNone = d.Enabled(IDC_URI_CVP_SERVER);
    d.Click(IDC_URI_CVP_READ);
    comboAtRead = d.Enabled(IDC_URI_CVP_SERVER);
    d.Click(IDOK);
    open = d.IsOpen();
    d.Select(IDC_URI_CVP_SERVER, 0);
    d.Click(IDOK);
  });
  EXPECT_FALSE(comboAtNone);
  EXPECT_TRUE(comboAtRead);
  EXPECT_TRUE(open);
  EXPECT_EQ(LastBox(), "You must select a CVP Server");
  EXPECT_EQ(result, 1);
  NxSet *response = uri->GetSet()->Find(NxAtom("response"));
  EXPECT_EQ(Attr(response, "av_setting"), "check");
  // The server is stored as a reference, so the name is read from refname inside av_server rather
  // than from av_server itself.
  EXPECT_EQ(GetAttrString(response->Find(NxAtom("av_server")), NxAtom("refname")), std::string("#_virus-scan"));
}

// Goes both ways: the radio choice is stored as a reference to a track entry, and opening the
// sheet again must turn that reference back into the same choice.
TEST_F(ResourceEditorTest, TheExceptionTrackIsTheMenusEntry)
{
  CNxObject *uri = Resource("(u1 :type (uri) :spec_select (\"wild cards\") :connection_method (: (Proxy)) :color (red))");
  EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
    d.Click(IDC_URI_TRACK_ALERT);
    d.Click(IDOK);
  });
  NxSet *track = uri->GetSet()->Find(NxAtom("except_track"));
  // Stops here if nothing was stored, since the next line reads from the track.
  ASSERT_NE(track, nullptr);
  EXPECT_STREQ(GetAttrString(track, NxAtom("refname")), "#_Exception Alert");
  int alert = 0;
  EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
    alert = d.Check(IDC_URI_TRACK_ALERT);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(alert, 1);
}

}  // namespace

namespace {

// A match page from a maker, as the File page's own file installs one.
class MadeFilePage : public CNxPropertyPage {
public:
  MadeFilePage() : CNxPropertyPage(IDD_URI_ACTION) {}
};
// Counts the maker's calls; the test resets it before opening the sheet.
int g_made = 0;
// Returns a new page on each call and keeps no pointer to it, so ownership passes to whoever
// called the maker.
CNxPropertyPage *MakeFilePage()
{
  ++g_made;
  return new MadeFilePage;
}

// The resource already has spec_select file, so the maker must be used when the sheet opens,
// without any click on a match method.
TEST_F(ResourceEditorTest, AnInstalledMatchPageTakesThePlaceholdersPlace)
{
  RwSetUriMatchPageMakers(MakeFilePage, nullptr);
  g_made = 0;
  CNxObject *uri = Resource("(u1 :type (uri) :spec_select (file) :list (a.txt) :connection_method (: (Proxy)))");
  bool made = false;
  EditObject(uri, "URI Definition", [&](NxDialogDriver &d) {
    made = dynamic_cast<MadeFilePage *>(d.Sheet()->GetPage(1)) != nullptr;
    d.Click(IDCANCEL);
  });
  // The makers are set through a free function, not the fixture, so they outlast the test. Passing
  // null for both keeps later sheets from getting MadeFilePage.
  RwSetUriMatchPageMakers(nullptr, nullptr);
  // Exactly one call for one opening: the sheet must not build the page twice.
  EXPECT_EQ(g_made, 1);
  EXPECT_TRUE(made);
}

}  // namespace
