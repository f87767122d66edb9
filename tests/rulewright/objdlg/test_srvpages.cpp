// The General pages of the protocol services: what each checks, what it
// stores and which controls it shows in which mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/policywarning.h"
#include "rules/editorhost.h"
#include "rules/objrefs.h"
#include "tests/rulewright/objdlg/srvfixture.h"

namespace {

// Adds nothing to the shared fixture but a suite name of its own. ResourceRuleTest below builds on
// it, so the setup for a rule base stays out of the tests that need just a service.
class ServicePageTest : public ServiceSheetFixture {};

// Port 8080 is the value the port test expects to find again after a refused edit. The text names
// no protocol type, fast mode or source port, so the tests that check those start without them.
constexpr const char *kTcp = "(web-tcp :type (Tcp) :port (8080) :color (blue))";

// Each row types one value and presses OK. The operators must leave at least one port of 1 to
// 65535: "<2" still leaves port 1 and ">65534" leaves 65535, while "<1" and ">65535" leave
// nothing. "20-10" fails because the ends run backwards, and an empty field gets the message for a
// missing value.
TEST_F(ServicePageTest, TcpPortsAreCheckedAgainstTheRangeWithTheirOperators)
{
  struct Case {
    const char *typed;
    const char *message;  // null: saved
  } cases[] = {
      {"80", nullptr},
      {"0", "Value is not valid! : Port\nEnter a number from 1 to 65535."},
      {"65536", "Value is not valid! : Port\nEnter a number from 1 to 65535."},
      {"<2", nullptr},
      {"<1", "Value is not valid! : Port\nEnter a number from 1 to 65535."},
      {">65534", nullptr},
      {">65535", "Value is not valid! : Port\nEnter a number from 1 to 65535."},
      {"10-20", nullptr},
      {"20-10", "Value is not valid! : Port\nEnter a number from 1 to 65535."},
      {"", "Value is required! : Port"},
  };
  // One service object goes through all rows, so a row has to hand it on with port 8080 for the
  // next one.
  CNxObject *service = Tcp(kTcp);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    if (c.message)
      boxes.Answer(IDOK);
    // The result is 1 when the sheet closes with OK and 2 when it is cancelled, which is how the
    // tests tell a saved edit from a refused one.
    int result = EditObject(service, "TCP Service Properties", [&](NxDialogDriver &d) {
      d.Type(IDC_TCP_PORT, c.typed);
      d.Click(IDOK);
      if (c.message) {
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.FocusId(), int(IDC_TCP_PORT));
        // A refused OK leaves the sheet open, so it has to be cancelled here for EditObject to
        // return. In a saved row the first click has already closed it.
        d.Click(IDCANCEL);
      }
    });
    if (c.message) {
      EXPECT_EQ(result, 2);
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, c.message);
      EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
      // The refused text must not have reached the set, so the port is still the one the row
      // started with.
      EXPECT_EQ(Attr(service, "port"), "8080");
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(boxes.Shown().empty());
      EXPECT_EQ(Attr(service, "port"), c.typed);
      // Puts back the port that the refused rows compare with. Without it the row "0", which
      // follows the saved "80", would find "80" and fail.
      SetAttrString(service->GetSet(), NxAtom("port"), "8080");
    }
  }
}

// A source range is given with both ends or with none. One missing end and ends in the wrong order
// are refused with the same text, while "10" to "10" is a valid range of a single port.
TEST_F(ServicePageTest, SourcePortRangesNeedBothEndsInOrder)
{
  struct Case {
    const char *from, *to;
    bool saved;
  } cases[] = {{"1024", "", false}, {"", "", true}, {"20", "10", false}, {"10", "10", true}, {"", "30", false}};
  // The TCP and UDP pages have to follow the same rules, so the table runs once for either of
  // them; class, caption and control ids are all that differ.
  for (int udp = 0; udp < 2; ++udp) {
    CNxObject *service = udp ? Make(RUNTIME_CLASS(CNxUDPsrvObj), "(dns-udp :type (Udp) :port (53) :color (blue))")
                             : Tcp(kTcp);
    const char *caption = udp ? "UDP Service Properties" : "TCP Service Properties";
    int fromEdit = udp ? IDC_UDP_SOURCE_FROM : IDC_TCP_SOURCE_FROM;
    int toEdit = udp ? IDC_UDP_SOURCE_TO : IDC_TCP_SOURCE_TO;
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(caption) + " " + c.from + "-" + c.to);
      boxes.Clear();
      if (!c.saved)
        boxes.Answer(IDOK);
      int result = EditObject(service, caption, [&](NxDialogDriver &d) {
        // Both fields are typed in all rows, empty text included, because the service keeps what
        // an earlier row saved. After "10" to "10" is stored, the last row has to clear the first
        // field to test "30" standing alone.
        d.Type(fromEdit, c.from);
        d.Type(toEdit, c.to);
        d.Click(IDOK);
        if (!c.saved)
          d.Click(IDCANCEL);
      });
      EXPECT_EQ(result, c.saved ? 1 : 2);
      if (c.saved) {
        EXPECT_EQ(Attr(service, "src_port_from"), c.from);
        EXPECT_EQ(Attr(service, "src_port_to"), c.to);
      } else {
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "Value is not valid! : Source Port");
      }
    }
  }
}

TEST_F(ServicePageTest, ProtocolTypesAreReferencesAndAnUnknownOneIsKept)
{
  CNxObject *service = Tcp(kTcp);
  // Opens the sheet, optionally appends the rows of the protocol list to items, selects a row and
  // presses OK. A negative row leaves the selection as the sheet opened it, and a null items skips
  // the reading.
  auto pick = [&](int row, std::vector<std::string> *items) {
    return EditObject(service, "TCP Service Properties", [&](NxDialogDriver &d) {
      auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_TCP_PROTOCOL));
      // A failed ASSERT returns from this inner lambda only, not from the test, so the checks
      // after pick still run.
      ASSERT_NE(combo, nullptr);
      for (int i = 0; items && i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        items->push_back(text.GetString());
      }
      if (row >= 0)
        d.Select(IDC_TCP_PROTOCOL, row);
      d.Click(IDOK);
    });
  };
  std::vector<std::string> items;
  EXPECT_EQ(pick(1, &items), 1);
  EXPECT_EQ(items, (std::vector<std::string>{"None", "URI", "SMTP", "FTP"}));
  // The list shows the short "URI", but what is stored is a reference to an object named "URI
  // spec". Display text and reference name must not be mixed up when rows are added.
  EXPECT_STREQ(GetRefName(service->GetSet(), NxAtom("res_type")), "URI spec");
  EXPECT_EQ(pick(0, nullptr), 1);
  // Choosing None takes the attribute away altogether instead of storing an empty reference.
  EXPECT_EQ(Attr(service, "res_type"), "<absent>");

  // A kind this editor does not offer shows as its own row and stays.
  NxSet *unknown = ParseSet("(\"\" :type (refobj) :refname (\"#_HTTP spec\"))");
  service->GetSet()->Set(NxAtom("res_type"), unknown);
  // pick appends to the vector, so the rows of the first call have to go before the list is
  // compared again.
  items.clear();
  // Row -1 presses OK without touching the list. The reference survives only if the sheet opened
  // with the added fifth row selected; a fallback to None would have removed it.
  EXPECT_EQ(pick(-1, &items), 1);
  EXPECT_EQ(items, (std::vector<std::string>{"None", "URI", "SMTP", "FTP", "HTTP spec"}));
  EXPECT_STREQ(GetRefName(service->GetSet(), NxAtom("res_type")), "HTTP spec");
  // The kept kind can still be replaced: row 3 is FTP, counted from None as row 0.
  EXPECT_EQ(pick(3, nullptr), 1);
  EXPECT_STREQ(GetRefName(service->GetSet(), NxAtom("res_type")), "FTP spec");
}

// The security rule base of the test: one rule whose Service cell holds the
// service with a resource.
class ResourceRuleTest : public ServicePageTest {
protected:
  // Stands in for the open policy with a single rule base of kind 0. The comparison kind == 0
  // doubles as the count, giving 1 for that kind and 0 for the others, and the index passed to
  // GetRuleBaseAt is ignored.
  class Source : public CRuleBaseSource {
  public:
    // Borrowed from the unique_ptr below, which owns the rule base. It is null until SetUp has
    // loaded the policy.
    CRuleBase *base = nullptr;
    int GetRuleBaseCount(int kind) override { return kind == 0; }
    CRuleBase *GetRuleBaseAt(int kind, int) override { return kind == 0 ? base : nullptr; }
    CRuleBase *GetSelectedRuleBase(int kind) override { return kind == 0 ? base : nullptr; }
  } source;
  std::unique_ptr<CNxRuleBase> base;
  CNxObject *service = nullptr;

  // Puts the service and the resource into the store first, then loads the policy text that names
  // both, and registers the source last, when its base pointer is filled in.
  void SetUp() override
  {
    ServicePageTest::SetUp();
    service = Tcp(kTcp);
    auto *resource = new CNxObject;
    resource->AttachSet(ParseSet("(intranet :type (uri) :color (green))"));
    ASSERT_TRUE(store.GetCategory(NXCAT_RESOURCES)->Add(resource, nullptr));
    base = Load("(policy :rule (:src (: (web)) :dst (: (mail)) :services (: (\"web-tcp->intranet\" :service (web-tcp)"
                " :resource (intranet))) :action (: (accept)) :track (: (Short)) :install (: (Gateways)) :time (: (Any))))");
    source.base = base.get();
    RwSetRuleBaseSource(&source);
    // Checks the setup itself: the reference search has to report the service as part of a
    // service-with-resource pair. If it did not, the tests below would say nothing about the rule
    // they are named after.
    ASSERT_EQ(FindObjectReferences(&source, service, service->GetCategory(), 0, nullptr, 0) & NXREF_COMPOUND,
              unsigned(NXREF_COMPOUND));
  }
  // Unregisters the source before the rule base is freed, so the registered pointer never leads to
  // a deleted base, and leaves the fixture's own teardown for last.
  void TearDown() override
  {
    RwSetRuleBaseSource(nullptr);
    base.reset();
    ServicePageTest::TearDown();
  }
};

TEST_F(ResourceRuleTest, AServiceUsedWithAResourceNeedsItsProtocol)
{
  // Opening it without a protocol type says so; OK with None says it again.
  boxes.Answer(IDOK).Answer(IDOK);
  int result = EditObject(service, "TCP Service Properties", [&](NxDialogDriver &d) {
    // The first message belongs to the opening of the sheet, so it has been counted before the
    // script touches a control.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // With write permission the message is just a warning and the page stays editable, unlike in
    // the next test.
    EXPECT_TRUE(d.Enabled(IDC_TCP_PORT));
    // The comment is a probe: OK is refused because of the protocol, and the check after the sheet
    // closes shows that the other fields were not stored either.
    d.Type(IDC_TCP_COMMENT, "with none");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, 2);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const auto &box : boxes.Shown()) {
    EXPECT_EQ(box.text, "The Protocol entry can't be None");
    EXPECT_EQ(box.icon(), UINT(MB_ICONWARNING));
  }
  EXPECT_EQ(Attr(service, "comments"), "<absent>");

  // With a protocol type it is saved.
  boxes.Clear();
  // The cancelled edit left the service without a protocol type, so opening it warns once more and
  // one answer is needed. OK adds no second message, since URI is selected by then.
  boxes.Answer(IDOK);
  result = EditObject(service, "TCP Service Properties", [&](NxDialogDriver &d) {
    d.Select(IDC_TCP_PROTOCOL, 1);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(GetRefName(service->GetSet(), NxAtom("res_type")), "URI spec");
  boxes.Clear();
  // No answer is queued for this third opening: the stored protocol type now satisfies both the
  // check on opening and the one on OK.
  result = EditObject(service, "TCP Service Properties", [&](NxDialogDriver &d) { d.Click(IDOK); });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ResourceRuleTest, WithoutWritePermissionTheControlsAreDisabledAfterTheMessage)
{
  // Leaves all permission bits set except 0x40000, the one these tests clear to take write
  // permission away.
  store.SetPermissions(0xFFFFFFFF & ~0x40000u);
  boxes.Answer(IDOK);
  // The flags start as true, the opposite of what is expected, so the test cannot pass if the
  // script never ran.
  bool portEnabled = true, protocolEnabled = true, okEnabled = true;
  EXPECT_EQ(EditObject(service, "TCP Service Properties",
                       [&](NxDialogDriver &d) {
                         portEnabled = d.Enabled(IDC_TCP_PORT);
                         protocolEnabled = d.Enabled(IDC_TCP_PROTOCOL);
                         okEnabled = d.Enabled(IDOK);
                         d.Click(IDCANCEL);
                       }),
            2);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_FALSE(portEnabled);
  EXPECT_FALSE(protocolEnabled);
  EXPECT_FALSE(okEnabled);
}

TEST_F(ServicePageTest, FastModeWarnsUntilThePolicySilencesIt)
{
  CNxObject *service = Tcp(kTcp);
  // Any flag left in the store would silence the warning, so it is removed first. The props set
  // need not exist at this point; it is looked up again after the edit.
  NxSet *props = store.GetObjectsSet()->Find(NxAtom("props"));
  if (props)
    props->Remove(NxAtom("tcp_fastmode_warning"));
  bool stayedOpen = false;
  std::string warning;
  // Two callbacks are needed because the warning opens while the sheet handles OK: the first
  // drives the sheet, the second queues the step for the warning dialog.
  int result = EditObject(
      service, "TCP Service Properties",
      [&](NxDialogDriver &d) {
        d.Click(IDC_TCP_FASTMODE);
        d.Click(IDOK);
        stayedOpen = d.IsOpen();
        d.Click(IDCANCEL);
      },
      [&](NxDialogScript &script) {
        // Cancelling the warning refuses the whole OK. The sheet therefore stays open, and it
        // takes the sheet's own Cancel to end the edit with 2.
        script.Expect(IDD_POLICY_WARNING, [&](NxDialogDriver &d) {
          warning = d.Text(145).GetString();
          d.Click(IDCANCEL);
        });
      });
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(stayedOpen);
  // rfind with position 0 can match at the very start only, so this is a test for the prefix; the
  // rest of the text is left open.
  EXPECT_EQ(warning.rfind("You have selected TCP fastmode for this service.", 0), 0u) << warning;
  props = store.GetObjectsSet()->Find(NxAtom("props"));
  ASSERT_NE(props, nullptr);
  // The flag has been written as "false" although both dialogs were cancelled. Its sense is
  // inverted to its name: "true" is the value that keeps the warning away.
  EXPECT_STREQ(GetAttrString(props, NxAtom("tcp_fastmode_warning")), "false");

  // Silenced: saved without a word.
  SetAttrString(props, NxAtom("tcp_fastmode_warning"), "true");
  // The cancelled edit stored nothing, so fast mode is still off and one click switches it on
  // again. No step is queued for the warning dialog this time.
  result = EditObject(service, "TCP Service Properties", [&](NxDialogDriver &d) {
    d.Click(IDC_TCP_FASTMODE);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Attr(service, "fastmode"), "true");
}

// The two features are hidden independently: mode 259 takes both away, while 1024 hides the
// protocol type and leaves fast mode.
TEST_F(ServicePageTest, ModesHideProtocolTypeAndFastMode)
{
  struct Case {
    unsigned mode;
    bool protocol, fastMode;
  } cases[] = {{0xFFFF, true, true}, {259, false, false}, {1024, false, true}};
  CNxObject *service = Tcp(kTcp);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    conf.SetMode(c.mode);
    // Starts as the opposite of the expected values, so a row fails if the sheet never opened. The
    // label is followed apart from its list because it has to disappear too.
    bool label = !c.protocol, combo = !c.protocol, fast = !c.fastMode;
    EditObject(service, "TCP Service Properties", [&](NxDialogDriver &d) {
      label = d.Visible(IDC_TCP_PROTOCOL_LABEL);
      combo = d.Visible(IDC_TCP_PROTOCOL);
      fast = d.Visible(IDC_TCP_FASTMODE);
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(label, c.protocol);
    EXPECT_EQ(combo, c.protocol);
    EXPECT_EQ(fast, c.fastMode);
  }
}

TEST_F(ServicePageTest, PortRangesAreTcpByDefaultAndMayNotRunBackwards)
{
  // The set carries no ports_range_type, so the TCP button found checked below comes from the
  // page's default. This class is also stored in a category of its own, which is why the category
  // is named here.
  CNxObject *range = Make(RUNTIME_CLASS(CNxPortsRangeSrvObj), "(high-ports :type (ports_range) :color (blue))", NXCAT_SERVOBJ_ADTR);
  int tcpChecked = -1, udpChecked = -1;
  int result = EditObject(range, "Port range properties", [&](NxDialogDriver &d) {
    tcpChecked = d.Check(IDC_RANGE_SRV_TCP);
    udpChecked = d.Check(IDC_RANGE_SRV_UDP);
    d.Type(IDC_RANGE_SRV_FIRST, "100");
    // Equal ends are allowed and make a range of one port, the smallest one the page accepts.
    d.Type(IDC_RANGE_SRV_LAST, "100");
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(tcpChecked, 1);
  EXPECT_EQ(udpChecked, 0);
  EXPECT_EQ(Attr(range, "ports_range_type"), "tcp");
  EXPECT_EQ(Attr(range, "port_first"), "100");

  // The ends are also checked one by one: an empty or too large end gets the message naming its
  // field. "Invalid port range!" is for two valid ports in the wrong order, such as 100 and 99.
  struct Case {
    const char *first, *last, *message;
  } cases[] = {
      {"100", "99", "Invalid port range!"},
      {"", "99", "Value is required! : First Port"},
      {"100", "70000", "Value is not valid! : Last Port\nEnter a number from 1 to 65535."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    boxes.Clear();
    boxes.Answer(IDOK);
    result = EditObject(range, "Port range properties", [&](NxDialogDriver &d) {
      // UDP is chosen in all refused edits, so finding "tcp" afterwards shows that the protocol
      // choice is not stored ahead of the port checks.
      d.Click(IDC_RANGE_SRV_UDP);
      d.Type(IDC_RANGE_SRV_FIRST, c.first);
      d.Type(IDC_RANGE_SRV_LAST, c.last);
      d.Click(IDOK);
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, 2);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.message);
    EXPECT_EQ(Attr(range, "ports_range_type"), "tcp");
  }
  // A stored UDP range opens with UDP checked and keeps it.
  SetAttrString(range->GetSet(), NxAtom("ports_range_type"), "udp");
  EXPECT_EQ(EditObject(range, "Port range properties",
                       [&](NxDialogDriver &d) {
                         udpChecked = d.Check(IDC_RANGE_SRV_UDP);
                         d.Click(IDOK);
                       }),
            1);
  EXPECT_EQ(udpChecked, 1);
  EXPECT_EQ(Attr(range, "ports_range_type"), "udp");
}

// The stored port 8080 is never shown: the page displays a disabled 80 and writes it on OK. The
// kind, in contrast, is kept as stored.
TEST_F(ServicePageTest, CompoundServicesShowAndSavePort80AndKeepAnUnknownKind)
{
  CNxObject *compound =
      Make(RUNTIME_CLASS(CNxCompTCPsrvObj), "(push-feed :type (Tcp_subservice) :port (8080) :svc_type (Marimba) :color (blue))");
  // Runs the page with the global policy flag on and off. The flag decides whether the note is
  // visible and must change nothing else that is checked here.
  for (int security : {1, 0}) {
    SCOPED_TRACE(security);
    g_bSecurityPolicy = security;
    std::string port;
    bool portEnabled = true, note = !security;
    std::vector<std::string> items;
    int result = EditObject(compound, "Compound TCP Service Properties", [&](NxDialogDriver &d) {
      port = d.Text(IDC_COMPOUND_PORT).GetString();
      portEnabled = d.Enabled(IDC_COMPOUND_PORT);
      note = d.Visible(IDC_COMPOUND_NOTE);
      auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_COMPOUND_KIND));
      for (int i = 0; combo && i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        items.push_back(text.GetString());
      }
      // Index 4 is Marimba, the last of the five kinds, so a stored kind is selected and not
      // replaced by the first row.
      EXPECT_EQ(d.CurSel(IDC_COMPOUND_KIND), 4);
      d.Click(IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(port, "80");
    EXPECT_FALSE(portEnabled);
    EXPECT_EQ(note, security == 1);
    EXPECT_EQ(items, (std::vector<std::string>{"PointCast", "CDF", "Backweb", "NetCaster", "Marimba"}));
    EXPECT_EQ(Attr(compound, "port"), "80");
    EXPECT_EQ(Attr(compound, "svc_type"), "Marimba");
    // Back to 8080, so that the second pass again proves that OK writes the port and does not
    // merely find 80 there.
    SetAttrString(compound->GetSet(), NxAtom("port"), "8080");
  }
  // The flag is global and outlives this test, so it is set back to 1 for whatever runs next.
  g_bSecurityPolicy = 1;
  // Without a kind the first one is chosen and stored.
  compound->GetSet()->Remove(NxAtom("svc_type"));
  EXPECT_EQ(EditObject(compound, "Compound TCP Service Properties", [](NxDialogDriver &d) { d.Click(IDOK); }), 1);
  EXPECT_EQ(Attr(compound, "svc_type"), "PointCast");
}

// ICMP and user defined services share the same controls. For ICMP the prologue and pre-match
// fields are hidden, but saving must still carry their contents through unchanged.
TEST_F(ServicePageTest, IcmpHidesPrologueAndPreMatchButKeepsThem)
{
  struct Case {
    const CRuntimeClass *cls;
    const char *set, *caption;
    bool shown;
  } cases[] = {
      {RUNTIME_CLASS(CNxICMPsrvObj), "(ping :type (icmp) :exp (\"icmp_type = 8\") :prolog (pro) :prematch (pre) :color (blue))",
       "ICMP Service Properties", false},
      {RUNTIME_CLASS(CNxOtherSrvObj), "(custom :type (Other) :exp (accept) :prolog (pro) :prematch (pre) :color (blue))",
       "User Defined Service Properties", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    CNxObject *service = Make(c.cls, c.set);
    std::vector<bool> visible;
    int result = EditObject(service, c.caption, [&](NxDialogDriver &d) {
      // The order of these ids has to match the expected vector below: the match field first, then
      // the four controls that depend on the kind of service.
      for (int id : {IDC_OTHER_MATCH, IDC_OTHER_PROLOG, IDC_OTHER_PROLOG_LABEL, IDC_OTHER_PREMATCH,
                     IDC_OTHER_PREMATCH_LABEL})
        visible.push_back(d.Visible(id));
      // Changing the match text proves that OK really wrote the page, so the unchanged prologue
      // and pre-match are not simply the result of nothing being saved.
      d.Type(IDC_OTHER_MATCH, "reject");
      d.Click(IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(visible, (std::vector<bool>{true, c.shown, c.shown, c.shown, c.shown}));
    EXPECT_EQ(Attr(service, "exp"), "reject");
    EXPECT_EQ(Attr(service, "prolog"), "pro");
    EXPECT_EQ(Attr(service, "prematch"), "pre");
  }
  // The name must start with a letter.
  CNxObject *service = Make(RUNTIME_CLASS(CNxOtherSrvObj), "(udf :type (Other))");
  boxes.Answer(IDOK);
  EXPECT_EQ(EditObject(service, "User Defined Service Properties",
                       [](NxDialogDriver &d) {
                         d.Type(IDC_OTHER_NAME, "9lives");
                         d.Click(IDOK);
                         d.Click(IDCANCEL);
                       }),
            2);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Object name must start with a letter");
}

TEST_F(ServicePageTest, WithoutWritePermissionOnlyTheRpcPageStaysEnabled)
{
  store.SetPermissions(0xFFFFFFFF & ~0x40000u);
  struct Case {
    const CRuntimeClass *cls;
    const char *set, *caption;
    int field;
    bool enabled;
  } cases[] = {
      {RUNTIME_CLASS(CNxRPCsrvObj), "(nfs-rpc :type (Rpc) :port (100003))", "RPC Service Properties",
       IDC_RPC_PROGRAM, true},
      {RUNTIME_CLASS(CNxUDPsrvObj), "(dns-udp :type (Udp) :port (53))", "UDP Service Properties", IDC_UDP_PORT,
       false},
      {RUNTIME_CLASS(CNxICMPsrvObj), "(ping :type (icmp))", "ICMP Service Properties", IDC_OTHER_MATCH, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    CNxObject *service = Make(c.cls, c.set);
    // The whole set is kept as text, so a change to any attribute would show and not just one to
    // the field under test.
    std::string before = SetText(service->GetSet());
    bool field = !c.enabled, ok = true;
    int result = EditObject(service, c.caption, [&](NxDialogDriver &d) {
      field = d.Enabled(c.field);
      ok = d.Enabled(IDOK);
      // Typed on all three pages, the enabled RPC one included. Leaving by Cancel must discard it.
      d.Type(c.field, "7");
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(field, c.enabled);
    // The sheet greys OK, so nothing typed is committed.
    EXPECT_FALSE(ok);
    EXPECT_EQ(SetText(service->GetSet()), before);
  }
}

}  // namespace
