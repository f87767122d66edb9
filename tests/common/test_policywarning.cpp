// The warning an administrator can silence for the whole policy, against
// the test server's objects database: the property it adds, the dialog's
// controls, the state its OK stores and sends, and the store without the
// read/write bit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/policywarning.h"
#include "nxset/nxset.h"
#include "platform/qt/window.h"
#include "platform/test/dialogscript.h"
#include "sessionfixture.h"
#include "tests/common/storefixture.h"

using namespace storetest;

namespace {

constexpr int kText = 145, kMore = 146, kSilence = 147, kHelp = 57670;
constexpr UINT kAntiSpoofing = 61678;

// The warnings are constructed without a store or a session; the hooks installed in SetUp hand
// them g_store and g_session, so a test chooses the policy a warning works on by where g_store
// points.
class PolicyWarning : public SessionFixture {
protected:
  TempFolder source;
  std::unique_ptr<CNxObjectStore> store;
  std::vector<std::string> status;

  // The three files have to be in the folder before the server is told to use it, and g_session
  // and the hooks are set before the first store loads. The ASSERTs stop here, since a test
  // without a loaded store would dereference null.
  void SetUp() override
  {
    SessionFixture::SetUp();
    AddStoreStrings();
    source.write("objects.nxs", kObjects);
    source.write("setup.nxs", kSetup);
    source.write("encrypt.nxs", kEncrypt);
    std::string answer = server.Command("database " + source.dir());
    ASSERT_EQ(0u, answer.find("ok ")) << answer;
    g_session = session.get();
    // The lambdas read the globals when called, so pointing g_store at another store later
    // redirects the warnings without installing the hooks again.
    NxSetAppHooks({[] { return g_store; }, [] { return g_session; }, nullptr,
                   [](int i) { return NxMessageIdFromTable(kStoreMessageIds, i); }});
    store = Load();
    ASSERT_NE(nullptr, store);
    g_store = store.get();
    // Requests made while loading are dropped, so Sent() counts from zero for what the test itself
    // causes.
    ASSERT_EQ("ok", server.Command("clear-requests"));
  }
  // The store goes first, because it was given the raw session pointer and must not outlive the
  // session the base fixture looks after.
  void TearDown() override
  {
    store.reset();
    g_store = nullptr;
    g_session = nullptr;
    SessionFixture::TearDown();
  }
  // A store loaded from the server as another administrator's editor
  // would load it, with the read/write bit and a recording status handler.
  std::unique_ptr<CNxObjectStore> Load()
  {
    auto loaded = std::make_unique<CNxObjectStore>();
    loaded->SetSession(session.get());
    // The new store is the current one only while it loads; the old pointer is put back on success
    // and failure alike, so loading a second store does not change which one the warnings use.
    CNxObjectStore *before = g_store;
    g_store = loaded.get();
    int ok = loaded->Load(0x1, 0, 1);
    g_store = before;
    if (!ok)
      return nullptr;
    loaded->SetPermissions(0x40000);
    // Every loaded store records into the same list, so a test that looks at status sees the
    // messages of all of them in order.
    loaded->SetStatusHandler(new RecordingStatus(&status));
    return loaded;
  }
  NxSet *Props(CNxObjectStore *s) { return s->GetObjectsSet()->Find(NxAtom("props")); }
  // Null stands for a missing set as well as a missing property, which lets a test tell "not
  // there" from a stored "false".
  const char *Property(CNxObjectStore *s, const char *name)
  {
    NxSet *props = Props(s);
    return props && HasAttr(props, NxAtom(name)) ? GetAttrString(props, NxAtom(name)) : nullptr;
  }
  // Each request whose text contains the command adds 1, the comparison being used as a number.
  size_t Sent()
  {
    size_t n = 0;
    for (auto &r : server.Requests())
      n += r.second.find("send-conf-objects") != std::string::npos;
    return n;
  }
  // Window rectangles come in screen coordinates; they are turned into the dialog's client
  // coordinates so they can be compared with its client rectangle and with each other.
  static CRect Place(NxDialogDriver &d, int id)
  {
    CRect r;
    d.Item(id)->GetWindowRect(&r);
    d.Window()->ScreenToClient(&r);
    return r;
  }
};

TEST_F(PolicyWarning, AMissingPropertyIsAddedAsFalseAndCancelKeepsIt)
{
  ASSERT_EQ(nullptr, Property(store.get(), "anti_spoofing_warning"));
  std::string text;
  NxDialogScript script;
  // The handler is registered before DoModal and runs while the dialog is open, so the text is
  // copied out for the checks made after it closes.
  script.Expect(IDD_POLICY_WARNING, [&](NxDialogDriver &d) {
    text = d.Text(kText).GetString();
    EXPECT_EQ(0, d.Check(kSilence));
    EXPECT_TRUE(d.Enabled(kSilence));
    // Without help: no Help button, no hint, OK and Cancel centred.
    EXPECT_EQ(nullptr, d.Window()->GetDlgItem(kHelp));
    EXPECT_FALSE(d.Visible(kMore));
    CRect client, ok = Place(d, IDOK), cancel = Place(d, IDCANCEL);
    d.Window()->GetClientRect(&client);
    // Each button is counted with a gap of 8. With a client width of 300 and buttons of 75, OK
    // starts at (300 - 83 - 83) / 2 = 67 and Cancel at 67 + 75 + 8 = 150.
    EXPECT_EQ((client.Width() - (ok.Width() + 8) - (cancel.Width() + 8)) / 2, ok.left);
    EXPECT_EQ(ok.right + 8, cancel.left);
    EXPECT_EQ(ok.top, cancel.top);
    d.Click(kSilence);  // ticked, then cancelled: nothing is stored
    d.Click(IDCANCEL);
  });
  // The null fourth argument makes the warning use the store's own properties, and the last
  // argument takes the place of %1 in the message.
  CPolicyWarning warning("anti_spoofing_warning", kAntiSpoofing, 0, nullptr, "false", "corp-gw");
  EXPECT_EQ(IDCANCEL, warning.DoModal());
  EXPECT_NE(std::string::npos, text.find("install the security policy on corp-gw without limiting")) << text;
  EXPECT_EQ(std::string::npos, text.find("%1"));
  // Adding the property happens locally and does not depend on the answer: it is there after
  // Cancel although nothing was sent.
  EXPECT_STREQ("false", Property(store.get(), "anti_spoofing_warning"));
  EXPECT_FALSE(warning.SentObjects());
  EXPECT_EQ(0u, Sent());
}

TEST_F(PolicyWarning, OkWithTheBoxTickedSilencesItForEveryEditorOfThePolicy)
{
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) {
    EXPECT_TRUE(d.Visible(kMore)) << "with a help id the hint stays";
    EXPECT_NE(nullptr, d.Window()->GetDlgItem(kHelp));
    d.Click(kSilence);
    d.Click(IDOK);
  });
  CPolicyWarning warning("warn_install_hidden_rules", 61765, 1, nullptr, "false", nullptr);
  EXPECT_EQ(IDOK, warning.DoModal());
  EXPECT_STREQ("true", Property(store.get(), "warn_install_hidden_rules"));
  EXPECT_TRUE(warning.SentObjects());
  EXPECT_EQ(1u, Sent());
  // Only the last message is compared. Taking the minimum of the size and 1 keeps the iterator in
  // range when nothing was recorded; the empty list then simply fails the comparison.
  EXPECT_EQ((std::vector<std::string>{"text:System properties have been saved!"}),
            std::vector<std::string>(status.end() - std::min<size_t>(status.size(), 1), status.end()));
  EXPECT_EQ(0, store->IsObjectsModified()) << "the send that succeeded leaves nothing pending";

  // Shown no more, here or in an editor that loads the policy afresh.
  EXPECT_EQ(IDOK, warning.DoModal());
  std::unique_ptr<CNxObjectStore> other = Load();
  ASSERT_NE(nullptr, other);
  EXPECT_STREQ("true", Property(other.get(), "warn_install_hidden_rules"));
  // The pointer is put back two lines below, before the local store is destroyed at the end of the
  // test, or TearDown would start with g_store dangling.
  g_store = other.get();
  EXPECT_EQ(IDOK, CPolicyWarning("warn_install_hidden_rules", 61765, 0, nullptr, "false", nullptr).DoModal());
  g_store = store.get();
  EXPECT_EQ(0u, script.Remaining());
}

TEST_F(PolicyWarning, WithoutTheReadWriteBitTheBoxIsDisabledAndNothingIsSent)
{
  // This replaces the 0x40000 that Load() granted with a value that does not contain that bit.
  store->SetPermissions(0x80);
  // Starts as true so that the check below also fails if the dialog never opened.
  bool enabled = true;
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [&](NxDialogDriver &d) {
    enabled = d.Enabled(kSilence);
    d.Click(IDOK);
  });
  CPolicyWarning warning("warn_install_pseudo_rules", 61766, 0, nullptr, "false", nullptr);
  EXPECT_EQ(IDOK, warning.DoModal());
  EXPECT_FALSE(enabled);
  EXPECT_STREQ("false", Property(store.get(), "warn_install_pseudo_rules"));
  EXPECT_FALSE(warning.SentObjects());
  EXPECT_EQ(0u, Sent());
}

TEST_F(PolicyWarning, OnlyTheTriggeringValueShowsTheWarning)
{
  // Given properties set; any other text than the trigger (case counts)
  // passes without a dialog.
  NxSet *props = nxset_addref(new NxSet(NxAtom("")));
  // No script exists yet in this loop, as no dialog is expected; IDOK comes back at once and the
  // caller goes on as if the user had agreed.
  for (const char *value : {"true", "FALSE", ""}) {
    SCOPED_TRACE(value);
    SetAttrString(props, NxAtom("tcp_fastmode_warning"), value);
    EXPECT_EQ(IDOK, CPolicyWarning("tcp_fastmode_warning", 61766, 0, props, "false", nullptr).DoModal());
  }
  SetAttrString(props, NxAtom("tcp_fastmode_warning"), "false");
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) {
    d.Click(kSilence);
    d.Click(IDOK);
  });
  // With a set passed in, the ticked box is stored in that set. The reference taken at the top
  // keeps it alive until the release at the end, past the warning that writes to it.
  EXPECT_EQ(IDOK, CPolicyWarning("tcp_fastmode_warning", 61766, 0, props, "false", nullptr).DoModal());
  EXPECT_STREQ("true", GetAttrString(props, NxAtom("tcp_fastmode_warning")));
  EXPECT_EQ(nullptr, Property(store.get(), "tcp_fastmode_warning")) << "the store's own properties untouched";
  nxset_release(props);
}

}  // namespace
