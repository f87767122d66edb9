// What the viewers (the log viewer, the status viewer) share in their shells:
// the login dialog, the About box with its navy build label, and the flat
// tool bar. Each program hands over its own dialog templates and pictures
// (NxAddViewerDialogTemplates) and its own message texts.
#pragma once

#include "nxcrypto/nxsecret.h"
#include "platform/core/cstring.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/gdi.h"
#include "platform/qt/toolbar.h"

class CNxSession;

// Control ids of the viewers' dialogs.
enum : UINT {
  NX_IDD_VIEWER_LOGIN = 219,
  NX_IDD_VIEWER_ABOUT = 100,
  NX_IDC_LOGIN_SERVER = 1098,
  NX_IDC_LOGIN_USER = 1099,
  NX_IDC_LOGIN_PASSWORD = 1100,
  NX_IDC_LOGIN_PICTURE = 1097,
  NX_IDC_ABOUT_PICTURE = 1074,
};

// A viewer's end on SIGTERM, SIGINT or SIGHUP (NxWatchEndSignals): as its own end,
// asking nothing; the open boxes are gone already, its open dialogs and a
// print job under way end as cancelled, then its message loop quits.
void NxEndViewerWithoutAsking();

// A viewer's requests wait as the person may leave them: File > Exit and
// the main window's close end the program also while a request waits for
// its server (the session gives the request up, and its answer is
// nobody's), and meanwhile the main frame's idle text in the status bar says
// that the program waits (NxViewerWaitText). Called for each new session.
void NxViewerEndableWaits(CNxSession *session);
// The idle text of a viewer's main frame while a request of the program's
// session waits: the program's string waitingText; while late work waits
// for the windows to close, its word. False while neither waits.
bool NxViewerWaitText(UINT waitingText, CString &message);

// Adds templates 219 and 100 of a viewer: the login dialog with its banner
// picture above the fields, and the About box whose label has id aboutLabelId.
// Called once per program at start-up.
void NxAddViewerDialogTemplates(UINT aboutLabelId);

// A static text drawn in navy on a transparent background, centred in the
// control, without erasing what lies under it.
class CNavyLabel : public CStatic {
public:
  static constexpr COLORREF kNavy = RGB(0, 0, 128);
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC *dc) override;
  // Draws text into rect as the label shows it.
  static void Draw(CDC *dc, const CString &text, const RECT &rect);
};

// A tool bar that takes the flat style once its buttons are loaded.
class CFlatToolBar : public CToolBar {
public:
  BOOL LoadToolBar(UINT resourceId);
};

// Shows picture in the picture control stretched over its whole client area:
// a banner drawn for one size would otherwise leave the dialog's face
// showing at its right and below it. fitted holds the stretched copy and must
// live as long as the control shows it.
void NxShowPictureFitted(CStatic *control, CBitmap *picture, CBitmap *fitted);

// The login dialog (template 219): user name, password and management
// server. OK checks, in this order, that the user name, the password and the
// server are not empty; each failure shows its message and keeps the dialog
// open. Quit is IDCANCEL.
class CViewerLoginDlg : public CDialog {
public:
  // banner: bitmap resource shown at the top; the three ids: the messages of
  // an empty user name, password and server.
  CViewerLoginDlg(const char *banner, UINT userEmptyMsg, UINT passwordEmptyMsg, UINT serverEmptyMsg,
                  CWnd *parent = nullptr);

  CString m_user;
  // Taken out of its field by OK, which wipes the field; a password given
  // before the dialog opens is shown in the field.
  NxSecret m_password;
  CString m_server;

  BOOL OnInitDialog() override;
  void OnOK() override;

private:
  CString m_banner;
  UINT m_msg[3];
  CBitmap m_picture;
  CBitmap m_fitted;
};

// The About box (template 100): the picture fills the box, which takes its
// size; OK and the build label are placed in pixels. While the left button is
// held on OK, the button follows the mouse.
class CViewerAboutDlg : public CDialog {
public:
  // picture: bitmap resource; labelId: the label's control id; buildFormat
  // and version: the label shows buildFormat filled with version, or the
  // template's text when version is empty.
  CViewerAboutDlg(const char *picture, UINT labelId, const char *buildFormat, const char *version,
                  CWnd *parent = nullptr);
  ~CViewerAboutDlg() override;

  BOOL OnInitDialog() override;
  // The label's text as shown.
  CString GetBuildText() const;

  // OK placed at (380, 365), 60 x 22; the label at (114, 138), 310 x 14.
  static constexpr RECT kOkRect = {380, 365, 440, 387};
  static constexpr RECT kLabelRect = {114, 138, 424, 152};

  class CDragButton : public CButton {
  public:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

  private:
    bool m_dragging = false;
    CPoint m_last;  // in the dialog's client coordinates
  };

private:
  CString m_pictureName;
  UINT m_labelId;
  CString m_buildFormat;
  CString m_version;
  CBitmap m_picture;
  CNavyLabel m_label;
  CDragButton m_ok;
};
