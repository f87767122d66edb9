/*
 * Drives a frame window's message map end to end, then checks the run-time class records of the
 * window classes. In the first test the handlers log each call as text, so comparing the log shows
 * which ones ran, in what order and with what parameters, while the return values show that
 * results travel back to the sender. The second test walks a table of objects against classes they
 * must and must not be a kind of, and then makes objects from class names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/dialog.h"
#include "platform/qt/frame.h"
#include "platform/qt/propsheet.h"
#include "platform/qt/wininternal.h"
#include "platform/test/dialogscript.h"

namespace {

UINT g_helloMessage = 0;  // a registered message's number, known only at run time

// Notification codes are unsigned, so UINT(-2) wraps to 0xFFFFFFFE; the code in the map and the
// one in a header must be cast alike to match.
enum : UINT { IDC_LIST_OF_THINGS = 1301, IDC_OTHER_BUTTON = 1302, WM_APP_PING = WM_USER + 7, NM_PICK = UINT(-2) };

class MappedWindow : public CFrameWnd {
public:
  std::vector<std::string> calls;
  LRESULT lastNotifyResult = 0;

protected:
  afx_msg LRESULT OnPing(WPARAM w, LPARAM l)
  {
    calls.push_back("ping " + std::to_string(w) + " " + std::to_string(l));
    return 42;
  }
  afx_msg LRESULT OnHello(WPARAM w, LPARAM)
  {
    calls.push_back("hello " + std::to_string(w));
    return 55;
  }
  afx_msg void OnPick(NMHDR *hdr, LRESULT *result)
  {
    calls.push_back("pick from " + std::to_string(hdr->idFrom));
    *result = 11;
  }
  afx_msg void OnOtherClicked() { calls.push_back("other clicked"); }
  DECLARE_MESSAGE_MAP()
};

// The class declares no OnCreate of its own, so ON_WM_CREATE can only name an inherited one.
BEGIN_MESSAGE_MAP(MappedWindow, CFrameWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_APP_PING, OnPing)
  ON_REGISTERED_MESSAGE(g_helloMessage, OnHello)
  ON_NOTIFY(NM_PICK, IDC_LIST_OF_THINGS, OnPick)
  ON_BN_CLICKED(IDC_OTHER_BUTTON, OnOtherClicked)
END_MESSAGE_MAP()

TEST(MessageMaps, OwnRegisteredNotifyAndControlMessagesReachTheirHandlers)
{
  // Has to be set before the first send: the map names the variable, not a fixed number.
  g_helloMessage = 0xC123;  // as a registration at start-up would give
  MappedWindow w;
  ASSERT_TRUE(w.Create(nullptr, "Mapped", WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(w.SendMessage(WM_APP_PING, 3, 4), 42);
  EXPECT_EQ(w.SendMessage(0xC123, 9, 0), 55);
  EXPECT_EQ(w.SendMessage(0xC124, 9, 0), 0) << "another registered number has no entry";

  // An ON_NOTIFY entry matches on code and control id together. The three headers differ in one
  // part at a time: both right gives 11, a wrong code or a wrong id gives 0.
  NMHDR hdr{nullptr, IDC_LIST_OF_THINGS, NM_PICK};
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, IDC_LIST_OF_THINGS, LPARAM(&hdr)), 11);
  NMHDR otherCode{nullptr, IDC_LIST_OF_THINGS, UINT(-5)};
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, IDC_LIST_OF_THINGS, LPARAM(&otherCode)), 0);
  NMHDR otherId{nullptr, IDC_OTHER_BUTTON, NM_PICK};
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, IDC_OTHER_BUTTON, LPARAM(&otherId)), 0);

  w.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OTHER_BUTTON, BN_CLICKED), 0);
  // Seven messages were sent but only four are logged: the three without an entry reached no
  // handler.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"ping 3 4", "hello 9", "pick from 1301", "other clicked"}));

  // Posted messages go through the same map.
  w.calls.clear();
  // Posting only queues the message; OnPing runs inside the pump loop, which goes on until nothing
  // more is taken.
  w.PostMessage(WM_APP_PING, 1, 2);
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_EQ(w.calls, (std::vector<std::string>{"ping 1 2"}));
  w.DestroyWindow();
  NxResetQueue();
}

// Declares no run-time class, so it reports its base's name, as the table expects.
class Page : public CPropertyPage {
public:
  Page() : CPropertyPage(1) {}
};

TEST(MessageMaps, WindowsHaveTheirRunTimeClasses)
{
  CDialog dialog(1);
  Page page;
  CPropertySheet sheet("Sheet");
  CFrameWnd frame;
  CStatusBar bar;
  CWnd plain;
  struct Case {
    const CObject *object;
    const char *name;
    std::vector<const CRuntimeClass *> kinds;
    // Holds siblings or derived classes: a CDialog is a CWnd, but a plain CWnd is no CDialog.
    std::vector<const CRuntimeClass *> notKinds;
  } cases[] = {
      {&plain, "CWnd", {RUNTIME_CLASS(CCmdTarget), RUNTIME_CLASS(CObject)}, {RUNTIME_CLASS(CDialog)}},
      {&dialog, "CDialog", {RUNTIME_CLASS(CWnd), RUNTIME_CLASS(CCmdTarget)}, {RUNTIME_CLASS(CPropertyPage)}},
      {&page, "CPropertyPage", {RUNTIME_CLASS(CDialog), RUNTIME_CLASS(CWnd)}, {RUNTIME_CLASS(CPropertySheet)}},
      {&sheet, "CPropertySheet", {RUNTIME_CLASS(CWnd)}, {RUNTIME_CLASS(CDialog)}},
      {&frame, "CFrameWnd", {RUNTIME_CLASS(CWnd)}, {RUNTIME_CLASS(CControlBar)}},
      {&bar, "CStatusBar", {RUNTIME_CLASS(CControlBar), RUNTIME_CLASS(CWnd)}, {RUNTIME_CLASS(CFrameWnd)}},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(c.object->GetRuntimeClass()->m_lpszClassName, c.name);
    for (const CRuntimeClass *k : c.kinds)
      EXPECT_TRUE(c.object->IsKindOf(k)) << c.name << " is a " << k->m_lpszClassName;
    for (const CRuntimeClass *k : c.notKinds)
      EXPECT_FALSE(c.object->IsKindOf(k)) << c.name << " is no " << k->m_lpszClassName;
  }
  // Frames and plain windows are made by name, as templates make them.
  std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CFrameWnd"));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(DYNAMIC_DOWNCAST(CFrameWnd, made.get()), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject("CDialog"), nullptr) << "dialogs need their template id";
}

}  // namespace
