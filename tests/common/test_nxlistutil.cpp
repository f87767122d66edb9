#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/nxlistutil.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"
#include "platform/qt/frame.h"
#include "platform/qt/winutil.h"

namespace {

TEST(NormaliseTextTest, BothModes)
{
  struct Case {
    const char *in;
    const char *freeText;
    const char *identifier;
  } cases[] = {
      {nullptr, "", ""},
      {"", "", ""},
      {"  \tweb server", "web server", "webserver"},
      {"a  \t b", "a b", "ab"},
      {"a\t  b", "a\tb", "ab"},          // a run becomes its first character
      {"name ", "name ", "name"},        // one trailing blank stays
      {"name \t ", "name ", "name"},
      {"9-lives_2", "9-lives_2", "lives_2"},  // identifier: no leading digit, no hyphen
      {"x~y`z", "xyz", "xyz"},
      {"a.b,c;d:e!f?g@h#i$j%k&l*m_n-o+p=q/r\\s't\"u|v(w)x{y}z[1]2<3>4^5", nullptr, "abcdefghijk"
                                                                                  "lm_nopqrstuvwxyz12345"},
      {"ctl\x01\x7f" "char", "ctlchar", "ctlchar"},
      {"Müller", "Müller", "Müller"},    // a UTF-8 letter stays whole
      {" Ærø 3", "Ærø 3", "Ærø3"},
      {"Δx × 2", "Δx  2", "Δx2"},  // the multiplication sign is no letter: it parts two runs
      {"bad\xC3(\xFF" "end", "bad(end", "badend"},  // broken sequences go byte by byte
      {"\xC0\xAF" "x", "x", "x"},  // an overlong form is no character
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.in ? c.in : "(null)");
    EXPECT_STREQ(NormaliseText(c.in, 0), c.freeText ? c.freeText : c.in);
    EXPECT_STREQ(NormaliseText(c.in, 1), c.identifier);
  }
}

TEST(NormaliseTextTest, ResultBufferIsReused)
{
  const char *first = NormaliseText("a long enough label to need its own room", 0);
  std::string copy = first;
  const char *second = NormaliseText("short", 0);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "short");
  EXPECT_NE(copy, second);
}

TEST(ListUtilTest, NamesAndExtensions)
{
  EXPECT_EQ(NameChecksum(nullptr), 0);
  EXPECT_EQ(NameChecksum("AB"), 65 + 66);
  EXPECT_EQ(NameChecksum("\xFF" "A"), -1 + 65);  // bytes count as signed characters

  struct {
    const char *name;
    bool driver;
  } exts[] = {{"net.dll", true}, {"VIDEO.DRV", true}, {"grid.Ocx", true}, {"dll", true},
              {"a.dll.txt", false}, {"readme", false}, {"x.", false}, {nullptr, false}};
  for (auto &e : exts)
    EXPECT_EQ(IsDriverExtension(e.name), e.driver) << (e.name ? e.name : "(null)");

  struct {
    const char *path;
    const char *name;
  } paths[] = {{"c:\\dir\\file.txt", "file.txt"}, {"/usr/lib/x.so", "x.so"}, {"a/b\\c", "c"},
               {"plain", "plain"}, {"dir/", ""}};
  for (auto &p : paths)
    EXPECT_STREQ(FileNameOfPath(p.path), p.name) << p.path;
  EXPECT_EQ(FileNameOfPath(nullptr), nullptr);

  EXPECT_STREQ(FormatHandleText(0), "0");
  EXPECT_STREQ(FormatHandleText(0xbeef), "beef");
  EXPECT_STREQ(FormatHandleText(uintptr_t(0x1234567890ab)), "1234567890ab");
}

TEST(ListUtilTest, FileExistsIsAPlainTest)
{
  char dir[] = "/tmp/nxlistutilXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/present";
  FILE *f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  for (bool flag : {false, true}) {
    EXPECT_TRUE(FileExists(file.c_str(), flag));
    EXPECT_TRUE(FileExists(dir, flag));
    EXPECT_FALSE(FileExists((std::string(dir) + "/absent").c_str(), flag));
    EXPECT_FALSE(FileExists("z:\\absent", flag));  // a drive letter is just part of a name
    EXPECT_FALSE(FileExists("", flag));
    EXPECT_FALSE(FileExists(nullptr, flag));
  }
  unlink(file.c_str());
  rmdir(dir);
}

// Records the boxes and, while one is up, does what the test asks (takes
// the focus away, destroys a window).
class BoxRecorder : public NxMessageBoxService {
public:
  BoxRecorder() : m_prev(NxGetMessageBoxService()) { NxSetMessageBoxService(this); }
  ~BoxRecorder() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *caption, UINT type) override
  {
    texts.push_back(text);
    captions.push_back(caption);
    types.push_back(type);
    if (during)
      during();
    return answer;
  }
  std::vector<std::string> texts, captions;
  std::vector<UINT> types;
  std::function<void()> during;
  int answer = IDOK;

private:
  NxMessageBoxService *m_prev;
};

TEST(ListUtilTest, FourMessageBoxes)
{
  NxSetMessageBoxCaption("Policy Editor");
  BoxRecorder boxes;
  ErrorBox("Error %d in %s", 5, "rule");
  WarningBox("Careful");
  InfoBox("%s", "Done");
  boxes.answer = IDOK;
  EXPECT_TRUE(ConfirmBox("Delete %u items?", 3u));
  boxes.answer = IDCANCEL;
  EXPECT_FALSE(ConfirmBox("Again?"));
  ASSERT_EQ(boxes.texts.size(), 5u);
  EXPECT_EQ(boxes.texts[0], "Error 5 in rule");
  EXPECT_EQ(boxes.types[0], UINT(MB_OK | MB_ICONERROR));
  EXPECT_EQ(boxes.types[1], UINT(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(boxes.texts[2], "Done");
  EXPECT_EQ(boxes.types[2], UINT(MB_OK));
  EXPECT_EQ(boxes.texts[3], "Delete 3 items?");
  EXPECT_EQ(boxes.types[3], UINT(MB_OKCANCEL | MB_ICONQUESTION));
  for (const std::string &c : boxes.captions)
    EXPECT_EQ(c, "Policy Editor");
  // A text past the old fixed buffer of 1,024 bytes (and within what a box
  // shows, NX_BOX_TEXT_MAX) arrives whole.
  std::string longText(1500, 'x');
  InfoBox("%s!", longText.c_str());
  EXPECT_EQ(boxes.texts.back(), longText + "!");
}

TEST(ListUtilTest, FocusReturnsToAWindowThatStillExists)
{
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Policy Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 20, 310, 220)));
  ASSERT_NE(NxCreateControl(&frame, NX_CTL_EDIT, 101, "", WS_TABSTOP, CRect(5, 5, 100, 25)), nullptr);
  ASSERT_NE(NxCreateControl(&frame, NX_CTL_EDIT, 102, "", WS_TABSTOP, CRect(5, 35, 100, 55)), nullptr);
  CWnd *first = frame.GetDlgItem(101), *second = frame.GetDlgItem(102);
  first->SetFocus();
  BoxRecorder boxes;
  boxes.during = [&] { second->SetFocus(); };  // the box takes the focus while it is up
  InfoBox("saved");
  EXPECT_EQ(CWnd::GetFocus(), first);

  // The focused window goes while the box is up: the focus is left alone.
  HWND gone = first->GetSafeHwnd();
  boxes.during = [&] {
    second->SetFocus();
    first->DestroyWindow();
  };
  WarningBox("closing");
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_EQ(CWnd::GetFocus(), second);
}

}  // namespace

namespace {

TEST(ListUtilTest, AssociatedIconIsIconSizedAndPainted)
{
  char dir[] = "/tmp/nxiconXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/notes.txt";
  FILE *f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("text\n", f);
  fclose(f);
  int want = GetSystemMetrics(SM_CXICON);
  for (const char *path : {file.c_str(), "/no/such/folder/picture.png"}) {
    HICON icon = GetAssociatedIcon(path);
    ASSERT_NE(icon, nullptr) << path;
    int cx = 0, cy = 0;
    EXPECT_TRUE(NxGetIconSize(icon, &cx, &cy));
    EXPECT_EQ(cx, want) << path;
    EXPECT_EQ(cy, want) << path;
    // Something is drawn: the icon goes into an image list with visible pixels.
    CImageList list;
    list.Create(want, want, ILC_MASK | ILC_COLOR24, 0, 1);
    ASSERT_EQ(list.Add(icon), 0);
    int opaque = 0;
    for (int y = 0; y < want; ++y)
      for (int x = 0; x < want; ++x)
        opaque += list.GetPixel(0, x, y) != CLR_NONE;
    EXPECT_GT(opaque, want) << path;
    DestroyIcon(icon);
  }
  EXPECT_EQ(GetAssociatedIcon(nullptr), nullptr);
  unlink(file.c_str());
  rmdir(dir);
}

}  // namespace
