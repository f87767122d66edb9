// The login dialog (user name, password, management server, read-only
// access) and the About box: caption-less dialogs that show a product
// picture and move with the mouse from any point of their surface.
#pragma once

#include "common/transbitmap.h"
#include "platform/qt/dialog.h"
#include "platform/qt/gdi.h"

// Moving a caption-less dialog by any point that is not a control.
class CDragDialog : public CDialog {
public:
  using CDialog::CDialog;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;

  int m_dragX = 0, m_dragY = 0;
  int m_dragging = 0;
};

class CLoginDlg : public CDragDialog {
public:
  explicit CLoginDlg(CWnd *parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  // The picture control chosen at initialisation (one of the five).
  UINT ChosenPicture() const { return m_chosen; }

  CTransparentBitmap m_picture;
  CString m_password;
  CString m_server;
  CString m_user;
  int m_readOnly = 0;

private:
  CBitmap m_bitmaps[5];
  UINT m_chosen = 0;
};

class CAboutDlg : public CDragDialog {
public:
  explicit CAboutDlg(CWnd *parent = nullptr);
  BOOL OnInitDialog() override;
  void OnPaint() override;

  CString m_build;
  CString m_product;  // the program's name, drawn over the picture
  CBitmap m_picture;
  int m_width = 0, m_height = 0;
};

// The program's version, as the About box shows it.
const char *RwBuildVersion();
