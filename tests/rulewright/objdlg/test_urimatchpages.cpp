// The URI resource's File and UFP match pages on the fixture store (no
// server): the caching mode, the categories a server offers, the checks at
// OK, local mode and the write permission.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/nxresobj.h"
#include "common/nxsrvrobj.h"
#include "objdlg/res/rwurimatch.h"
#include "objdlg/urimatchpages.h"
#include "platform/qt/dlgtemplate.h"
#include "tests/rulewright/objdlg/srvfixture.h"

namespace {

using Row = std::vector<std::string>;

// Puts the pages under test into a real property sheet over a parsed URI set. Each test drives the
// sheet from a script step that runs while DoModal is active, then checks both what the controls
// showed and what OK wrote back to the set.
class UriMatchPageTest : public ServiceSheetFixture {
protected:
  void SetUp() override
  {
    ServiceSheetFixture::SetUp();
    // The masks 1, 2 and 4 let a test see that a category keeps its own mask through a save.
    // filter-b below lists bare category names without masks.
    Make(RUNTIME_CLASS(CNxUfpSrvrObj),
         "(filter-a :type (ufp) :categories (: (:name (news) :mask (1)) : (:name (sports) :mask (2))"
         " : (:name (games) :mask (4))))",
         NXCAT_SERVERS);
    Make(RUNTIME_CLASS(CNxUfpSrvrObj), "(filter-b :type (ufp) :categories (: (shopping) : (travel)))", NXCAT_SERVERS);
    // Shares the servers category with the two filters but has another type, so the server combo
    // has something to leave out: it is expected to list filter-a and filter-b only.
    Make(RUNTIME_CLASS(CNxRadiusObj), "(radius-x :type (radius))", NXCAT_SERVERS);
  }
  // Runs a one-page sheet over the set, as the URI resource's sheet holds the page.
  INT_PTR RunPage(CNxPropertyPage &page, NxSet *set, NxDialogScript::Step step)
  {
    // The script finds the sheet by this title, so it must equal the string given to Expect. Sheet
    // and page get the same set before DoModal, and the result is the button that closed the
    // sheet.
    CNxPropertySheet sheet("URI Definition", nullptr, 0, 0x40000);
    sheet.set = set;
    page.set = set;
    sheet.AddPage(&page);
    // The step must be registered before DoModal, because it runs inside that call. It also has to
    // close the sheet, or DoModal does not return.
    NxDialogScript script;
    script.Expect("URI Definition", step);
    return sheet.DoModal();
  }
  // Reads the rows in display order. Server rows carry an object as item data and give its name,
  // while the other combos give their text. A control that is missing or no combo yields an empty
  // row, which then fails the caller's comparison.
  static Row Combo(NxDialogDriver &d, int id)
  {
    Row out;
    auto *combo = dynamic_cast<CComboBox *>(d.Item(id));
    for (int i = 0; combo && i < combo->GetCount(); ++i) {
      void *data = combo->GetItemDataPtr(i);
      CString text;
      combo->GetLBText(i, text);
      out.push_back(id == IDC_URI_UFP_SERVER && data ? static_cast<CNxObject *>(data)->GetName() : text.GetString());
    }
    return out;
  }
  // Joins name and check state into one string per row, so that a single comparison covers order,
  // content and choice: a checked news reads "news+", an unchecked one "news-".
  static Row Categories(NxDialogDriver &d)
  {
    Row out;
    auto *list = dynamic_cast<CNxObjSelectListbox *>(d.Item(IDC_URI_UFP_CATEGORIES));
    for (int i = 0; list && i < list->GetCount(); ++i)
      out.push_back(std::string(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetName()) +
                    (list->GetCheck(i) ? "+" : "-"));
    return out;
  }
  // Reads the set rather than the list box, so it shows what OK really wrote. An entry reads
  // name/mask/selected, for example "games/4/true", and a set without categories gives an empty
  // row.
  static Row Stored(NxSet *set)
  {
    Row out;
    NxSet *list = set->Find(NxAtom("ufp_categories"));
    for (int i = 0; list && i < list->Count(); ++i) {
      NxSet *entry = list->ValueAt(i);
      out.push_back(Attr(entry, "name") + "/" + Attr(entry, "mask") + "/" + Attr(entry, "selected"));
    }
    return out;
  }
  // A missing key gives a marker text instead of an empty string, so absent and empty values stay
  // apart in the comparisons.
  static std::string Attr(NxSet *set, const char *key)
  {
    NxSet *value = set->Find(NxAtom(key));
    return value ? value->Name().Text() : "<absent>";
  }
};

// The sheet may have put its placeholder under the pages' template ids first:
// the pages still show their own controls.
TEST_F(UriMatchPageTest, ThePagesMadeForTheSheetShowTheirOwnTemplates)
{
  // Holds only a static text. If a page were built from this template, the lookups of the import
  // button and the category list would return null and the test would fail.
  static const NxDlgItem kNote[] = {{IDC_STATIC, NX_CTL_STATIC, "placeholder", 0, 10, 10, 100, 10}};
  static const NxDlgTemplate kPlaceholders[] = {
      {IDD_URI_FILE, "File", WS_CHILD, 0, 0, 270, 165, nullptr, 8, kNote, 1},
      {IDD_URI_UFP, "UFP", WS_CHILD, 0, 0, 270, 165, nullptr, 8, kNote, 1},
  };
  // Registered before the pages are made, since this is the order the test is about.
  NxAddDialogTemplates(kPlaceholders, 2);
  NxSet *set = nxset_addref(ParseSet("(web :type (uri) :spec_select (file) :list (urls.txt))"));
  std::unique_ptr<CNxPropertyPage> file(RwMakeUriFilePage());
  std::unique_ptr<CNxPropertyPage> ufp(RwMakeUriUfpPage());
  CNxPropertySheet sheet("URI Definition", nullptr, 0, 0x40000);
  sheet.set = set;
  file->set = set;
  ufp->set = set;
  sheet.AddPage(file.get());
  sheet.AddPage(ufp.get());
  bool import = false, categories = false;
  NxDialogScript script;
  script.Expect("URI Definition", [&](NxDialogDriver &d) {
    import = d.Window()->GetDlgItem(IDC_URI_IMPORT) != nullptr;
    // The category list is looked up only after the switch, when the UFP page is the one on show.
    d.SelectTab(1);
    categories = d.Window()->GetDlgItem(IDC_URI_UFP_CATEGORIES) != nullptr;
    d.Click(IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_TRUE(import);
  EXPECT_TRUE(categories);
  // The factories return the base class, so the casts confirm that they make the same page classes
  // the other tests construct directly.
  EXPECT_NE(dynamic_cast<CUriResObjDlgFileTab *>(file.get()), nullptr);
  EXPECT_NE(dynamic_cast<CUriUfpMatchPage *>(ufp.get()), nullptr);
  nxset_release(set);
}

TEST_F(UriMatchPageTest, AnUnknownCachingModeShowsAsNoCachingAndIsSavedAsNone)
{
  // The word weekly matches none of the four modes expected below. The server reference is written
  // as "#_" followed by the object's name.
  NxSet *set = nxset_addref(ParseSet("(web :type (uri) :spec_select (ufp) :cacheufp (weekly)"
                                     " :ufpserver (:type (refobj) :refname (\"#_filter-a\")))"));
  std::string shown;
  Row servers, modes;
  CUriUfpMatchPage page;
  EXPECT_EQ(IDOK, RunPage(page, set, [&](NxDialogDriver &d) {
    // Control contents are copied to locals here, because the controls are gone once the sheet has
    // closed.
    shown = d.Text(IDC_URI_UFP_CACHING).GetString();
    servers = Combo(d, IDC_URI_UFP_SERVER);
    modes = Combo(d, IDC_URI_UFP_CACHING);
    d.Click(IDOK);
  }));
  EXPECT_EQ(shown, "No caching");
  EXPECT_EQ(servers, (Row{"filter-a", "filter-b"}));
  EXPECT_EQ(modes, (Row{"No caching", "UFP Server", "Tunvara & Nexora (one request)",
                        "Tunvara & Nexora (two requests)"}));
  // Nothing was edited, yet OK replaces the stored weekly: the page writes the mode it shows, not
  // the text it loaded.
  EXPECT_EQ(Attr(set, "cacheufp"), "none");
  nxset_release(set);
}

TEST_F(UriMatchPageTest, AnotherServerBringsItsCategoriesUncheckedInItsOrder)
{
  // Only news is selected at first, so a later loss of the choice is visible.
  NxSet *set = nxset_addref(ParseSet(
      "(web :type (uri) :spec_select (ufp) :cacheufp (client)"
      " :ufpserver (:type (refobj) :refname (\"#_filter-a\"))"
      " :ufp_categories (: (:name (news) :mask (1) :selected (true)) : (:name (sports) :mask (2) :selected (false))"
      " : (:name (games) :mask (4) :selected (false))))"));
  Row loaded, switched, back;
  CUriUfpMatchPage page;
  EXPECT_EQ(IDOK, RunPage(page, set, [&](NxDialogDriver &d) {
    loaded = Categories(d);
    d.Select(IDC_URI_UFP_SERVER, 1);  // filter-b
    switched = Categories(d);
    // Going back does not restore the check on news from the set. The list is rebuilt from the
    // server, so all three rows come back unchecked.
    d.Select(IDC_URI_UFP_SERVER, 0);  // filter-a again: its categories, none chosen
    back = Categories(d);
    // Row 2, counted from zero, is games. It is the only one chosen after the switch back, so it
    // alone is stored as true.
    d.ClickItem(IDC_URI_UFP_CATEGORIES, 2, 2);  // games
    d.Click(IDOK);
  }));
  EXPECT_EQ(loaded, (Row{"news+", "sports-", "games-"}));
  EXPECT_EQ(switched, (Row{"shopping-", "travel-"}));
  EXPECT_EQ(back, (Row{"news-", "sports-", "games-"}));
  EXPECT_EQ(Stored(set), (Row{"news/1/false", "sports/2/false", "games/4/true"}));
  EXPECT_EQ(Attr(set, "cacheufp"), "client");
  nxset_release(set);
}

TEST_F(UriMatchPageTest, OkChecksTheMatchMethodOfTheActivePage)
{
  // An expected IDCANCEL means OK was refused and the step had to cancel; IDOK means the message
  // was only a notice and the sheet closed. The messages are fragments to find in the box text,
  // not whole texts.
  struct Case {
    const char *what;
    bool ufp;
    const char *set;
    Row messages;
    INT_PTR result;
  } cases[] = {
      {"UFP without a server", true, "(web :type (uri) :spec_select (ufp))", {"No UFP server was selected"}, IDCANCEL},
      {"UFP with tunneling", true,
       "(web :type (uri) :spec_select (ufp) :connection_method (: (Proxy) : (Tunneling))"
       " :ufpserver (:type (refobj) :refname (\"#_filter-b\")))",
       {"UFP"}, IDOK},
      {"file not imported", false, "(web :type (uri) :spec_select (file) :list (\"\"))", {"No file was imported"},
       IDCANCEL},
      {"file with tunneling", false,
       "(web :type (uri) :spec_select (file) :list (urls.txt) :connection_method (: (Tunneling)))", {"\"File\""},
       IDOK},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing keeps the boxes of the previous case out of the count. One answer is then queued
    // for each message expected.
    boxes.Clear();
    for (size_t i = 0; i < c.messages.size(); ++i)
      boxes.Answer(IDOK);
    NxSet *set = nxset_addref(ParseSet(c.set));
    CUriUfpMatchPage ufpPage;
    CUriResObjDlgFileTab filePage;
    // Both pages exist, but only the one that fits the set's spec_select goes into the sheet. The
    // cast gives both branches a common pointer type.
    CNxPropertyPage *page = c.ufp ? static_cast<CNxPropertyPage *>(&ufpPage) : &filePage;
    INT_PTR result = RunPage(*page, set, [&](NxDialogDriver &d) {
      d.Click(IDOK);
      if (d.IsOpen())
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, c.result);
    // Fatal on purpose: the loop below indexes the boxes by message number and must not run past
    // them.
    ASSERT_EQ(boxes.Shown().size(), c.messages.size());
    for (size_t i = 0; i < c.messages.size(); ++i)
      EXPECT_NE(boxes.Shown()[i].text.find(c.messages[i]), std::string::npos) << boxes.Shown()[i].text;
    nxset_release(set);
  }
}

TEST_F(UriMatchPageTest, TheFilePageNeedsTheServerAndWritePermissionOnlyForImport)
{
  NxSet *set = nxset_addref(ParseSet("(web :type (uri) :spec_select (file) :list (urls.txt))"));
  // No session: both transfers say so and do nothing.
  boxes.Answer(IDOK).Answer(IDOK);
  CUriResObjDlgFileTab first;
  RunPage(first, set, [&](NxDialogDriver &d) {
    d.Click(IDC_URI_IMPORT);
    d.Click(IDC_URI_EXPORT);
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const auto &box : boxes.Shown()) {
    EXPECT_EQ(box.text, "\"Not supported in local mode\"");
    EXPECT_EQ(box.buttons(), UINT(MB_OK));
  }
  // The refused import left the stored list name as it was.
  EXPECT_EQ(Attr(set, "list"), "urls.txt");

  // Clears one bit and leaves the rest, giving 0xFFFBFFFF. The second page is run after this
  // change, so it starts with the reduced rights.
  store.SetPermissions(0xFFFFFFFF & ~0x40000u);
  // Both start at the opposite of the expected value, so the test fails if the step never runs.
  bool import = true, exportButton = false;
  CUriResObjDlgFileTab second;
  RunPage(second, set, [&](NxDialogDriver &d) {
    import = d.Item(IDC_URI_IMPORT)->IsWindowEnabled();
    exportButton = d.Item(IDC_URI_EXPORT)->IsWindowEnabled();
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(import);
  EXPECT_TRUE(exportButton);
  nxset_release(set);
}

}  // namespace
