// The service editors: which sheet each protocol service class opens, and
// what OK, Cancel and a close from the title bar do to the service.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/rulewright/objdlg/srvfixture.h"

namespace {

class ServiceEditorTest : public ServiceSheetFixture {};

// One row for each service class. The set text is parsed again before every change, so a row is a
// starting state that no change can spoil.
struct KindCase {
  const char *what;
  const CRuntimeClass *cls;
  const char *set;
  int table;
  const char *caption;
  int nameEdit;    // the name edit of the class's page
  int colorCombo;  // and its colour box
};

// All rows store blue, which the colour change relies on. The ICMP and user defined services share
// the same name and colour controls, so their captions tell the two sheets apart. The port range
// is the one row filed in a different category.
const KindCase kKinds[] = {
    {"TCP", RUNTIME_CLASS(CNxTCPsrvObj), "(svc-tcp :type (Tcp) :port (8080) :color (blue))", NXCAT_SERVOBJ,
     "TCP Service Properties", IDC_TCP_NAME, IDC_TCP_COLOR},
    {"UDP", RUNTIME_CLASS(CNxUDPsrvObj), "(svc-udp :type (Udp) :port (53) :color (blue))", NXCAT_SERVOBJ,
     "UDP Service Properties", IDC_UDP_NAME, IDC_UDP_COLOR},
    {"RPC", RUNTIME_CLASS(CNxRPCsrvObj), "(svc-rpc :type (Rpc) :port (100003) :color (blue))", NXCAT_SERVOBJ,
     "RPC Service Properties", IDC_RPC_NAME, IDC_RPC_COLOR},
    {"port range", RUNTIME_CLASS(CNxPortsRangeSrvObj),
     "(svc-range :type (ports_range) :port_first (100) :port_last (200) :ports_range_type (udp) :color (blue))",
     NXCAT_SERVOBJ_ADTR, "Port range properties", IDC_RANGE_SRV_NAME, IDC_RANGE_SRV_COLOR},
    {"compound TCP", RUNTIME_CLASS(CNxCompTCPsrvObj),
     "(svc-comp :type (Tcp_subservice) :port (80) :svc_type (CDF) :color (blue))", NXCAT_SERVOBJ,
     "Compound TCP Service Properties", IDC_COMPOUND_NAME, IDC_COMPOUND_COLOR},
    {"ICMP", RUNTIME_CLASS(CNxICMPsrvObj), "(svc-icmp :type (icmp) :exp (\"icmp_type = 8\") :color (blue))",
     NXCAT_SERVOBJ, "ICMP Service Properties", IDC_OTHER_NAME, IDC_OTHER_COLOR},
    {"user defined", RUNTIME_CLASS(CNxOtherSrvObj), "(svc-custom :type (Other) :exp (accept) :color (blue))",
     NXCAT_SERVOBJ, "User Defined Service Properties", IDC_OTHER_NAME, IDC_OTHER_COLOR},
};

// Tries five ways of leaving the sheet on every class. OK answers 1 when nothing was changed and 0
// when the name or colour was; Cancel and the title bar's close box both answer 2 and must leave
// the set as it was.
TEST_F(ServiceEditorTest, EachClassOpensItsSheetAndAnswersByWhatChanged)
{
  for (const KindCase &k : kKinds) {
    SCOPED_TRACE(k.what);
    CNxObject *service = Make(k.cls, k.set, k.table);
    struct Change {
      const char *what;
      std::function<void(NxDialogDriver &)> act;
      int expected;
    } changes[] = {
        {"nothing", [](NxDialogDriver &d) { d.Click(IDOK); }, 1},
        {"renamed",
         [&](NxDialogDriver &d) {
           d.Type(k.nameEdit, (std::string(d.Text(k.nameEdit).GetString()) + "-renamed").c_str());
           d.Click(IDOK);
         },
         0},
        {"colour",
         [&](NxDialogDriver &d) {
           // The first colour of the box is not the stored blue.
           d.Select(k.colorCombo, 0);
           d.Click(IDOK);
         },
         0},
        {"cancelled rename",
         [&](NxDialogDriver &d) {
           // The edit is changed before leaving, so the unchanged set shows that the typed name
           // was dropped and not merely that there was nothing to store.
           d.Type(k.nameEdit, "renamed");
           d.Click(IDCANCEL);
         },
         2},
        {"closed from the title bar",
         [&](NxDialogDriver &d) {
           d.Type(k.nameEdit, "renamed");
           d.CloseBox();
         },
         2},
    };
    for (const Change &change : changes) {
      SCOPED_TRACE(change.what);
      // One service object serves all five changes, so each begins with a freshly parsed set;
      // otherwise the colour change would start from "svc-tcp-renamed" and the last ones from a
      // colour that is not blue.
      NxSet *fresh = ParseSet(k.set);
      std::string name = fresh->Name().Text();
      // Filed again under the name it gets back.
      CNxObjectCategory *category = service->GetCategory();
      // Removal comes before the set is replaced, while the object still has the name left by the
      // previous change; adding it comes after, when the original name is back.
      category->Remove(service, nullptr);
      service->AssignSet(nxset_addref(fresh));
      category->Add(service, nullptr);
      // Taken after the set is replaced, so it describes the state in which this change opens the
      // sheet.
      std::string before = SetText(service->GetSet());
      std::string shownName;
      int pages = 0;
      int result = EditObject(service, k.caption, [&](NxDialogDriver &d) {
        pages = d.Sheet()->GetPageCount();
        shownName = d.Text(k.nameEdit).GetString();
        change.act(d);
      });
      EXPECT_EQ(result, change.expected);
      EXPECT_EQ(pages, 1);
      EXPECT_EQ(shownName, name);
      // The discarded edits are told by their result and not by their label, so both are compared
      // with the whole earlier set. Of the rest, a rename must appear in the object's name, a
      // colour change must leave blue, and a plain OK must keep it.
      if (change.expected == 2)
        EXPECT_EQ(SetText(service->GetSet()), before);
      else if (std::string(change.what) == "renamed")
        EXPECT_EQ(std::string(service->GetName()), name + "-renamed");
      else if (std::string(change.what) == "colour")
        EXPECT_NE(Attr(service, "color"), "blue");
      else
        EXPECT_EQ(Attr(service, "color"), "blue");
    }
  }
}

// The base service class has no sheet of its own. Edit then shows one warning and returns 2, the
// same answer as Cancel, so a caller can treat the service as unchanged.
TEST_F(ServiceEditorTest, AServiceWithoutAnEditorSaysSoAndCancels)
{
  // Held by a smart pointer and not filed in a category, so it needs no removal before it is
  // destroyed.
  std::unique_ptr<CNxObject> plain(new CNxSrvObj);
  plain->AttachSet(ParseSet("(odd :type (dcerpc) :color (blue))"));
  std::string before = SetText(plain->GetSet());
  boxes.Answer(IDOK);
  EXPECT_EQ(plain->Edit(), 2);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "The properties of this object cannot be edited by this version of the software!");
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
  EXPECT_EQ(SetText(plain->GetSet()), before);
}

}  // namespace
