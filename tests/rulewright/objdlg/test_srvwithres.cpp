// The service-with-resource dialog over the fixture store: which services
// and resources it offers in either mode, what OK refuses, the inner Edit
// through the real service sheet, and what the compound's editor answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxresobj.h"
#include "common/nxsrvobj.h"
#include "objdlg/res/rwsrvwithres.h"
#include "objdlg/srvwithres.h"
#include "rules/model/rulecell.h"
#include "tests/rulewright/objdlg/srvfixture.h"

namespace {

using Names = std::vector<std::string>;

// Fills the store with one service per protocol type and resources to match, then drives the
// dialog over them. Rows are addressed by object name, so the tests do not depend on list
// positions.
class ServiceWithResourceTest : public ServiceSheetFixture {
protected:
  void SetUp() override
  {
    ServiceSheetFixture::SetUp();
    RwRegisterServiceWithResourceEditor();
    // Services by protocol type, stored the way the service page writes it.
    Tcp("(web-uri-svc :type (Tcp) :port (80) :res_type (:type (refobj) :refname (\"#_URI spec\")))");
    Tcp("(mail-svc :type (Tcp) :port (25) :res_type (:type (refobj) :refname (\"#_SMTP spec\")))");
    Tcp("(ftp-svc :type (Tcp) :port (21) :res_type (:type (refobj) :refname (\"#_FTP spec\")))");
    // Has no protocol type and so must never be offered, in contrast to odd-svc below, which has
    // one that matches no resource kind and is offered with an empty resource list.
    Tcp("(plain-svc :type (Tcp) :port (23))");
    Tcp("(odd-svc :type (Tcp) :port (70) :res_type (:type (refobj) :refname (\"#_HTTP spec\")))");
    // Resources: the type in either case, each kind, and groups of URI resources.
    Res(RUNTIME_CLASS(CNxUriResObj), "(lower-uri :type (uri))");
    Res(RUNTIME_CLASS(CNxUriResObj), "(upper-uri :type (URI) :color (green))");
    Res(RUNTIME_CLASS(CNxSmtpResObj), "(mail-res :type (smtp))");
    Res(RUNTIME_CLASS(CNxFtpResObj), "(ftp-res :type (ftp))");
    // The one resource for traffic-control mode. It must stay out of the list in the normal mode,
    // where the other URI resources appear.
    Res(RUNTIME_CLASS(CNxETMUriResObj), "(tc-uri :type (etm-uri))");
    // The inner group holds a URI resource directly and the outer one holds it only through the
    // inner. Offering both therefore needs a look into nested groups.
    auto *inner = static_cast<CNxGroupObj *>(Res(RUNTIME_CLASS(CNxResGroupObj), "(inner-grp :type (group))"));
    inner->GetMembers().AddTail(Resource("lower-uri"));
    auto *outer = static_cast<CNxGroupObj *>(Res(RUNTIME_CLASS(CNxResGroupObj), "(outer-grp :type (group))"));
    outer->GetMembers().AddTail(inner);
  }
  CNxObject *Res(const CRuntimeClass *cls, const std::string &text) { return Make(cls, text, NXCAT_RESOURCES); }
  CNxObject *Resource(const char *name) { return store.GetCategory(NXCAT_RESOURCES)->Lookup(name); }

  // Reads names from the objects behind the rows, not from the displayed text, so the rows must
  // carry object pointers as their data. It serves list boxes and combo boxes alike; for any other
  // control the result is empty.
  static Names ListNames(NxDialogDriver &d, int id)
  {
    Names out;
    if (auto *list = dynamic_cast<CListBox *>(d.Item(id)))
      for (int i = 0; i < list->GetCount(); ++i)
        out.push_back(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetName());
    if (auto *combo = dynamic_cast<CComboBox *>(d.Item(id)))
      for (int i = 0; i < combo->GetCount(); ++i)
        out.push_back(static_cast<CNxObject *>(combo->GetItemDataPtr(i))->GetName());
    return out;
  }
  // A missing name is recorded as a failure without stopping the script, and -1 is returned, so
  // the dialog still gets closed by the steps that follow.
  static int IndexOf(NxDialogDriver &d, int id, const char *name)
  {
    Names names = ListNames(d, id);
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name)
        return int(i);
    ADD_FAILURE() << name << " is not offered";
    return -1;
  }
  // Picks a service and a resource by name.
  static void Pick(NxDialogDriver &d, const char *service, const char *resource)
  {
    // The service has to come first, because selecting it fills the resource list and clears an
    // earlier choice. A null resource leaves that part unselected.
    d.Select(IDC_SWR_SERVICES, IndexOf(d, IDC_SWR_SERVICES, service));
    if (resource)
      d.Select(IDC_SWR_RESOURCES, IndexOf(d, IDC_SWR_RESOURCES, resource));
  }
  static bool Enabled(NxDialogDriver &d, int id) { return d.Item(id)->IsWindowEnabled(); }
};

TEST_F(ServiceWithResourceTest, OffersServicesByProtocolTypeAndTheirResourcesInEitherMode)
{
  struct Case {
    const char *service;
    int trafficControl;
    Names resources;
  } cases[] = {
      {"web-uri-svc", 0, {"lower-uri", "upper-uri", "inner-grp", "outer-grp"}},
      {"mail-svc", 0, {"mail-res"}},
      {"ftp-svc", 0, {"ftp-res"}},
      {"odd-svc", 0, {}},  // a protocol type of no known row offers nothing
      {"web-uri-svc", 1, {"tc-uri"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.service) + (c.trafficControl ? " (traffic control)" : ""));
    CNxCompoundSrvObj compound;
    Names services, resources;
    bool comboBefore = true, comboAfter = false, editBefore = true;
    NxDialogScript script;
    script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
      services = ListNames(d, IDC_SWR_SERVICES);
      // Read before anything is selected: without a service there is neither a resource list to
      // choose from nor a service to edit.
      comboBefore = Enabled(d, IDC_SWR_RESOURCES);
      editBefore = Enabled(d, IDC_SWR_EDIT_SERVICE);
      d.Select(IDC_SWR_SERVICES, IndexOf(d, IDC_SWR_SERVICES, c.service));
      comboAfter = Enabled(d, IDC_SWR_RESOURCES);
      resources = ListNames(d, IDC_SWR_RESOURCES);
      d.Click(IDCANCEL);
    });
    // The dialog is built directly because the mode is a constructor argument. The tests that go
    // through compound.Edit leave the choice of mode to the compound.
    CServiceWithResourceDlg dialog(&compound, c.trafficControl, nullptr);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ(script.Remaining(), 0u);
    // Services without a protocol type never; in traffic-control mode URI ones only.
    Names expected = c.trafficControl ? Names{"web-uri-svc"} : Names{"web-uri-svc", "mail-svc", "ftp-svc", "odd-svc"};
    EXPECT_EQ(services, expected);
    EXPECT_FALSE(comboBefore);
    EXPECT_FALSE(editBefore);
    EXPECT_TRUE(comboAfter);
    EXPECT_EQ(resources, c.resources);
  }
}

TEST_F(ServiceWithResourceTest, AnotherServiceClearsTheResourceAndOffersItsOwn)
{
  CNxCompoundSrvObj compound;
  Names afterSwitch;
  int selected = 0;
  bool resourceEdit = true;
  NxDialogScript script;
  script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
    Pick(d, "web-uri-svc", "upper-uri");
    EXPECT_TRUE(Enabled(d, IDC_SWR_EDIT_RESOURCE));
    // The choice is written to the compound as soon as it is made, without waiting for OK.
    EXPECT_EQ(compound.GetResource(), Resource("upper-uri"));
    d.Select(IDC_SWR_SERVICES, IndexOf(d, IDC_SWR_SERVICES, "mail-svc"));
    afterSwitch = ListNames(d, IDC_SWR_RESOURCES);
    selected = dynamic_cast<CComboBox *>(d.Item(IDC_SWR_RESOURCES))->GetCurSel();
    resourceEdit = Enabled(d, IDC_SWR_EDIT_RESOURCE);
    d.Click(IDCANCEL);
  });
  CServiceWithResourceDlg dialog(&compound, 0, nullptr);
  dialog.DoModal();
  EXPECT_EQ(afterSwitch, Names{"mail-res"});
  EXPECT_EQ(selected, -1);
  EXPECT_FALSE(resourceEdit);
  // Still the new service although the dialog was cancelled: the dialog itself does not undo its
  // choices. When the compound's Edit runs it, the old parts do come back, as the rename test
  // below shows.
  EXPECT_EQ(compound.GetService(), Service("mail-svc"));
  EXPECT_EQ(compound.GetResource(), nullptr);
}

TEST_F(ServiceWithResourceTest, OkWantsBothPartsAndAPairTheCellDoesNotHoldYet)
{
  // The cell already holds web-uri-svc->upper-uri.
  CRuleCell cell;
  auto *held = new CNxCompoundSrvObj;
  held->AttachSet(new NxSet(NxAtom("")));
  held->SetService(Service("web-uri-svc"));
  held->SetResource(Resource("upper-uri"));
  cell.Add(held);

  CNxCompoundSrvObj compound;
  compound.AttachSet(new NxSet(NxAtom("")));
  // Tells the compound which cell it is meant for, and so which pairs count as already used.
  compound.SetOwnerCell(&cell);
  // Three answers for three refusals, in the order the script provokes them: no service, no
  // resource, and a pair already in the cell.
  boxes.Answer(IDOK).Answer(IDOK).Answer(IDOK);
  NxDialogScript script;
  script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
    d.Click(IDOK);  // no service
    d.Select(IDC_SWR_SERVICES, IndexOf(d, IDC_SWR_SERVICES, "web-uri-svc"));
    d.Click(IDOK);  // no resource
    d.Select(IDC_SWR_RESOURCES, IndexOf(d, IDC_SWR_RESOURCES, "upper-uri"));
    d.Click(IDOK);  // the pair the cell holds
    EXPECT_FALSE(d.Dialog()->IsEnded());
    // Changing the resource alone is enough. The cell may hold the same service twice as long as
    // the pairs differ.
    d.Select(IDC_SWR_RESOURCES, IndexOf(d, IDC_SWR_RESOURCES, "lower-uri"));
    d.Click(IDOK);
  });
  // The compound's Edit answers 0 for an accepted edit and 2 for a cancelled one, unlike the
  // service sheets, which answer 1 and 2.
  EXPECT_EQ(0, compound.Edit());
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[0].text, "Service must be selected");
  EXPECT_EQ(boxes.Shown()[1].text, "Resource must be selected");
  EXPECT_EQ(boxes.Shown()[2].text, "Selected item is already used!");
  for (const auto &box : boxes.Shown())
    EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
  EXPECT_EQ(compound.GetResource(), Resource("lower-uri"));
  // The name is checked after this call, and is made of the two parts as service->resource.
  compound.SaveToServer();
  EXPECT_STREQ(compound.GetName(), "web-uri-svc->lower-uri");
}

TEST_F(ServiceWithResourceTest, WithoutWritePermissionBothEditButtonsSayViewAndTheDialogStillWorks)
{
  store.SetPermissions(0xFFFFFFFF & ~0x40000u);
  CNxCompoundSrvObj compound;
  compound.AttachSet(new NxSet(NxAtom("")));
  std::string serviceButton, resourceButton;
  NxDialogScript script;
  script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
    serviceButton = d.Text(IDC_SWR_EDIT_SERVICE).GetString();
    resourceButton = d.Text(IDC_SWR_EDIT_RESOURCE).GetString();
    // Missing write permission affects the editing of the parts, not the choice between them, so
    // the lists stay usable and OK is accepted.
    EXPECT_TRUE(Enabled(d, IDC_SWR_SERVICES));
    Pick(d, "mail-svc", "mail-res");
    d.Click(IDOK);
  });
  EXPECT_EQ(0, compound.Edit());
  EXPECT_EQ(serviceButton, "&View");
  EXPECT_EQ(resourceButton, "&View");
  EXPECT_EQ(compound.GetResource(), Resource("mail-res"));
}

TEST_F(ServiceWithResourceTest, AnExistingTrafficControlResourceKeepsTheDialogInThatMode)
{
  CNxCompoundSrvObj compound;
  compound.AttachSet(new NxSet(NxAtom("")));
  // Both parts are set before Edit, which is given no mode. The resource's type has to decide it:
  // the list then holds tc-uri alone, already selected, instead of the four normal URI entries.
  compound.SetService(Service("web-uri-svc"));
  compound.SetResource(Resource("tc-uri"));
  Names resources;
  NxDialogScript script;
  script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
    resources = ListNames(d, IDC_SWR_RESOURCES);
    EXPECT_EQ(dynamic_cast<CComboBox *>(d.Item(IDC_SWR_RESOURCES))->GetCurSel(), 0);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(2, compound.Edit());
  EXPECT_EQ(resources, Names{"tc-uri"});
  EXPECT_EQ(compound.GetResource(), Resource("tc-uri"));
}

TEST_F(ServiceWithResourceTest, AServiceSetToProtocolNoneLeavesTheListAndTheCompound)
{
  CNxCompoundSrvObj compound;
  compound.AttachSet(new NxSet(NxAtom("")));
  Names after;
  NxDialogScript script;
  script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
    Pick(d, "web-uri-svc", "lower-uri");
    // The click runs the whole service sheet queued below, so the next lines already see its
    // result. The service lost its protocol type, which empties that part of the compound and
    // disables the controls that depend on it.
    d.Click(IDC_SWR_EDIT_SERVICE);
    after = ListNames(d, IDC_SWR_SERVICES);
    EXPECT_EQ(compound.GetService(), nullptr);
    EXPECT_FALSE(Enabled(d, IDC_SWR_EDIT_SERVICE));
    EXPECT_FALSE(Enabled(d, IDC_SWR_RESOURCES));
    d.Click(IDCANCEL);
  });
  script.Expect("TCP Service Properties", [](NxDialogDriver &d) {
    d.Select(IDC_TCP_PROTOCOL, 0);  // None
    d.Click(IDOK);
  });
  EXPECT_EQ(2, compound.Edit());
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(after, (Names{"mail-svc", "ftp-svc", "odd-svc"}));
  // The edit itself stays: the service is back in its category without a type.
  EXPECT_EQ(Attr(Service("web-uri-svc"), "res_type"), "<absent>");
  // Cancelling the outer dialog does not take back the inner edit, so the category still has a
  // change to save.
  EXPECT_TRUE(store.GetCategory(NXCAT_SERVOBJ)->IsModified());
}

TEST_F(ServiceWithResourceTest, ARenameInsideCountsAfterCancelOnlyForACompleteCompound)
{
  struct Case {
    const char *what;
    bool existing;
    // The answer of Edit after Cancel. A compound that was complete reports 0, since the renamed
    // service is part of it; one that was empty goes back to empty and reports 2.
    int expected;
  } cases[] = {{"existing compound", true, 0}, {"new compound", false, 2}};
  // The rename persists from row to row: mail-svc becomes mail-svc-x in the first and mail-svc-x-x
  // in the second.
  std::string name = "mail-svc";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CNxObject *service = Service(name.c_str());
    ASSERT_NE(service, nullptr);
    CNxCompoundSrvObj compound;
    compound.AttachSet(new NxSet(NxAtom("")));
    if (c.existing) {
      compound.SetService(service);
      compound.SetResource(Resource("mail-res"));
    }
    std::string renamed = name + "-x";
    Names offered;
    NxDialogScript script;
    script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
      Pick(d, name.c_str(), "mail-res");
      d.Click(IDC_SWR_EDIT_SERVICE);
      offered = ListNames(d, IDC_SWR_SERVICES);
      d.Click(IDCANCEL);
    });
    script.Expect("TCP Service Properties", [&](NxDialogDriver &d) {
      d.Type(IDC_TCP_NAME, renamed.c_str());
      d.Click(IDOK);
    });
    EXPECT_EQ(c.expected, compound.Edit());
    EXPECT_EQ(script.Remaining(), 0u);
    // The renamed service appears at the end of the list, not in its old place after web-uri-svc.
    EXPECT_EQ(offered, (Names{"web-uri-svc", "ftp-svc", "odd-svc", renamed}));
    // Cancel put the parts back as they were.
    EXPECT_EQ(compound.GetService(), c.existing ? service : nullptr);
    // The new name finds the same object, so the rename was made in place and pointers held
    // elsewhere stay valid.
    EXPECT_EQ(Service(renamed.c_str()), service);
    name = renamed;
  }
}

}  // namespace
