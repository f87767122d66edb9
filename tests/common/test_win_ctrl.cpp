/*
 * Exercises string, file search and window helpers against a real file system and real frame
 * windows. The file tests build a scratch folder tree, and the path search also switches PATH and
 * the current folder for a scope. Destructors undo both, so the order of declaration decides the
 * order of clean-up. The window tests share a fixture that opens visible frames and reads their
 * topmost style, then check styles, title searches and rectangles after each call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/win_ctrl.h"
#include "platform/qt/frame.h"

namespace {

// Null gives null, while an empty string still gets a buffer of its own holding just the
// terminator. The caller owns the result as an array, hence delete[].
TEST(WinCtrlTest, DupString)
{
  EXPECT_EQ(DupString(nullptr), nullptr);
  char *empty = DupString("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  delete[] empty;
  const char *text = "web server";
  char *copy = DupString(text);
  EXPECT_NE(copy, text);
  EXPECT_STREQ(copy, text);
  delete[] copy;
}

// A scratch folder with sub-folders and files, removed at the end.
class Scratch {
public:
  Scratch()
  {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char t[] = "/tmp/nxwinctrlXXXXXX";
    root_ = mkdtemp(t) ? t : "";
  }
  ~Scratch() { std::system(("rm -rf '" + root_ + "'").c_str()); }
  std::string Dir(const char *name)
  {
    std::string d = root_ + "/" + name;
    mkdir(d.c_str(), 0700);
    return d;
  }
  static void Touch(const std::string &path)
  {
    if (FILE *f = fopen(path.c_str(), "w"))
      fclose(f);
  }
  const std::string &Root() const { return root_; }

private:
  std::string root_;
};

// Sets PATH and the current folder for a test's scope.
class ScopedEnv {
public:
  ScopedEnv(const std::string &path, const std::string &cwd)
  {
    const char *old = getenv("PATH");
    // An unset PATH and an empty one are different states; the flag lets the destructor restore
    // the right one.
    hadPath_ = old != nullptr;
    // Copied before setenv runs, which may invalidate the pointer getenv returned.
    oldPath_ = old ? old : "";
    char buf[4096];
    oldCwd_ = getcwd(buf, sizeof buf) ? buf : "/";
    setenv("PATH", path.c_str(), 1);
    // A fatal ASSERT returns from its function, which gtest does not allow in a constructor, so
    // this is an EXPECT.
    EXPECT_EQ(chdir(cwd.c_str()), 0);
  }
  ~ScopedEnv()
  {
    if (hadPath_)
      setenv("PATH", oldPath_.c_str(), 1);
    else
      unsetenv("PATH");
    EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
  }

private:
  bool hadPath_;
  std::string oldPath_, oldCwd_;
};

TEST(WinCtrlTest, FileExistsInDir)
{
  Scratch s;
  std::string dir = s.Dir("bin");
  Scratch::Touch(dir + "/tool");
  // Only bin holds the file, so the s.Root() row shows that sub-folders are not searched. The
  // empty name must fail although the folder itself exists.
  struct {
    std::string dir;
    const char *file;
    bool exists;
  } cases[] = {
      {dir, "tool", true},
      {dir + "/", "tool", true},           // one trailing separator is dropped
      {dir, "c:\\other\\tool", true},      // only the last component counts
      {dir, "/elsewhere/tool", true},
      {dir, "missing", false},
      {s.Root(), "tool", false},
      {dir, "", false},
  };
  for (auto &c : cases)
    EXPECT_EQ(FileExistsInDir(c.dir.c_str(), c.file), c.exists) << c.dir << " " << c.file;
  EXPECT_FALSE(FileExistsInDir(nullptr, "tool"));
}

TEST(WinCtrlTest, FindFileOnPathNeverLooksInTheCurrentFolder)
{
  Scratch s;
  std::string first = s.Dir("first"), second = s.Dir("second"), here = s.Dir("here");
  Scratch::Touch(second + "/nxtool");
  Scratch::Touch(here + "/nxtool");    // planted in the current folder
  Scratch::Touch(here + "/planted");
  Scratch::Touch(first + "/nxtool.dll");
  {
    // PATH has five entries here: "relative", first, an empty one, "." and second. The empty entry
    // and "." both mean the current folder and stand before second, so a search that honoured them
    // would return here instead. The inner scope restores the old folder before Scratch removes
    // the tree.
    ScopedEnv env("relative:" + first + "::.:" + second, here);
    const char *found = FindFileOnPath("nxtool");
    ASSERT_NE(found, nullptr);
    // The result is the folder as written in PATH, without the file name.
    EXPECT_EQ(std::string(found), second);
    EXPECT_EQ(std::string(FindFileOnPath("some\\dir\\nxtool")), second);
    // Only in the current folder (and reachable only through "." and the
    // empty entry): not found.
    EXPECT_EQ(FindFileOnPath("planted"), nullptr);
    EXPECT_EQ(std::string(FindFileOnPath("nxtool.dll")), first);
    EXPECT_EQ(FindFileOnPath("absent"), nullptr);
    EXPECT_EQ(FindFileOnPath(nullptr), nullptr);
  }
  {
    // first holds nxtool.dll but no nxtool, so this fails if the search ever adds an extension by
    // itself.
    ScopedEnv env(first, here);
    EXPECT_EQ(FindFileOnPath("nxtool"), nullptr);
  }
}

class WindowTest : public ::testing::Test {
protected:
  void Open(CFrameWnd &f, const char *title, CRect r)
  {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(f.Create(nullptr, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, r));
  }
  static bool Topmost(CWnd &w) { return GetWindowLong(w, GWL_EXSTYLE) & WS_EX_TOPMOST; }
};

TEST_F(WindowTest, BringWindowToFront)
{
  CFrameWnd f;
  Open(f, "Policy Editor", CRect(10, 10, 210, 110));
  EXPECT_EQ(BringWindowToFront(f, 1), 1);
  EXPECT_TRUE(Topmost(f));  // kept topmost
  EXPECT_TRUE(f.IsWindowVisible());
  // The second argument decides the topmost state: 1 above left it set, and 0 has to clear it
  // again.
  EXPECT_EQ(BringWindowToFront(f, 0), TRUE);
  EXPECT_FALSE(Topmost(f));
  EXPECT_TRUE(f.IsWindowVisible());
  CRect r;
  f.GetWindowRect(&r);
  EXPECT_EQ(r.Size(), CSize(200, 100));  // neither moved nor sized
}

TEST_F(WindowTest, ActivateWindowByTitle)
{
  CFrameWnd editor, viewer, second;
  Open(editor, "Policy Editor - main", CRect(10, 10, 210, 110));
  Open(viewer, "Log Viewer", CRect(20, 20, 220, 120));
  Open(second, "Policy Editor - other", CRect(30, 30, 230, 130));
  // The two editors share the start of their titles, so the user data is what tells them apart.
  SetWindowLong(editor, GWL_USERDATA, 7);
  SetWindowLong(second, GWL_USERDATA, 9);
  EXPECT_EQ(GetWindowLong(second, GWL_USERDATA), 9);
  EXPECT_TRUE(ActivateWindowByTitle("Policy Editor", 9));
  EXPECT_TRUE(ActivateWindowByTitle("Log", 0));
  EXPECT_FALSE(ActivateWindowByTitle("policy editor", 0));  // case counts
  // Both editor titles match, but their user data is 7 and 9, so asking for 8 finds neither.
  EXPECT_FALSE(ActivateWindowByTitle("Policy Editor", 8));
  EXPECT_FALSE(ActivateWindowByTitle("Auditor", 0));
  for (CFrameWnd *f : {&editor, &viewer, &second})
    EXPECT_FALSE(Topmost(*f));  // brought forward without staying on top

  // Windows that went are not found.
  HWND gone = viewer.GetSafeHwnd();
  viewer.DestroyWindow();
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(ActivateWindowByTitle("Log", 0));
}

// A window covering a corner of the given rectangle goes 20 above that corner's y, or 40 below it
// if there is no room. With y = 320 and height 100 the new top is 320 - 20 - 100 = 200; with y =
// 60 that would be -60, so the top becomes 60 + 40 = 100.
TEST_F(WindowTest, MoveWindowOffPoints)
{
  int screen = GetSystemMetrics(SM_CYSCREEN);
  // The lowest windows in the table end at y = 400, so the screen must be taller than that.
  ASSERT_GT(screen, 400);
  struct {
    const char *name;
    CRect window;
    int left, top, right, bottom;
    int newTop;
  } cases[] = {
      {"top corner inside, room above", CRect(100, 300, 300, 400), 150, 320, 500, 330, 320 - 20 - 100},
      {"right top corner inside", CRect(100, 300, 300, 400), 0, 320, 150, 330, 200},
      {"bottom corner inside, room above", CRect(100, 300, 300, 400), 0, 10, 150, 350, 350 - 20 - 100},
      {"no room above: below", CRect(100, 50, 300, 150), 150, 60, 160, 70, 60 + 40},
      {"no corner inside: stays", CRect(100, 300, 300, 400), 10, 10, 20, 20, 300},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a new frame, so no move carries over into the next row.
    CFrameWnd f;
    Open(f, "Find", c.window);
    MoveWindowOffPoints(&f, c.left, c.top, c.right, c.bottom);
    CRect r;
    f.GetWindowRect(&r);
    EXPECT_EQ(r.top, c.newTop);
    EXPECT_EQ(r.left, c.window.left);
    EXPECT_EQ(r.Size(), c.window.Size());
  }
}

TEST(SystemMetricsTest, FixedSizes)
{
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_EQ(GetSystemMetrics(9999), 0);
}

}  // namespace
