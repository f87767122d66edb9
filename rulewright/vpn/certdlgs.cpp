#include "vpn/certdlgs.h"

#include <cstring>

#include "common/showntext.h"
#include "nxset/nxset.h"
#include "platform/qt/controls.h"
#include "rules/certdialogs.h"
#include "vpn/res/rwvpnres.h"

namespace {

// The bold form of the dialog's font, on the control.
void MakeBold(CDialog *dialog, CFont &bold, int id)
{
  CWnd *control = dialog->GetDlgItem(id);
  CFont *font = dialog->GetFont();
  LOGFONT lf;
  std::memset(&lf, 0, sizeof lf);
  if (!control || !font || !font->GetLogFont(&lf))
    return;
  lf.lfWeight = FW_BOLD;
  if (bold.CreateFontIndirect(&lf))
    control->SetFont(&bold);
}

// The text in its edit as far as a multi-line edit is given a text from a
// file or the server: a certificate, a chain, an ini file of megabytes would
// take the edit minutes to lay out.
void SetShownText(CDialog *dialog, const CString &text)
{
  dialog->SetDlgItemText(IDC_CERTIFICATE_TEXT, NxShownEditText(std::string_view(text.GetString(), size_t(text.GetLength())),
                                                               '\n', kNxShownEditLines));
}

int ShowText(NxSet *owner, const char *text, int viewOnly, const char *caption, CWnd *parent)
{
  CCertificateTextDlg dialog(owner, text, viewOnly, parent);
  dialog.SetCaption(caption);
  return int(dialog.DoModal());
}

int AcceptCa(const char *text, CWnd *parent)
{
  CCACertificateViewDlg dialog(text, parent);
  return int(dialog.DoModal());
}

const RwCertificateDialogs kDialogs = {ShowText, AcceptCa};

}  // namespace

CCertificateTextDlg::CCertificateTextDlg(NxSet *owner, const char *text, int viewOnly, CWnd *parent)
    : CDialog(IDD_CERTIFICATE_TEXT, parent), m_owner(owner ? nxset_addref(owner) : nullptr), m_text(text ? text : ""),
      m_viewOnly(viewOnly)
{
  RwAddVpnResources();
}

CCertificateTextDlg::~CCertificateTextDlg()
{
  if (m_owner)
    nxset_release(m_owner);
}

BOOL CCertificateTextDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  if (!m_caption.IsEmpty())
    SetWindowText(m_caption);
  if (!m_viewOnly) {
    if (CWnd *cancel = GetDlgItem(IDCANCEL))
      cancel->EnableWindow(TRUE);
    if (CWnd *question = GetDlgItem(IDC_CERTIFICATE_QUESTION)) {
      MakeBold(this, m_boldFont, IDC_CERTIFICATE_QUESTION);
      question->ShowWindow(SW_SHOW);
    }
  }
  SetShownText(this, m_text);
  return TRUE;
}

CCACertificateViewDlg::CCACertificateViewDlg(const char *text, CWnd *parent)
    : CDialog(IDD_CA_CERTIFICATE_VIEW, parent), m_text(text ? text : "")
{
  RwAddVpnResources();
}

BOOL CCACertificateViewDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  MakeBold(this, m_boldFont, IDC_CERTIFICATE_QUESTION);
  SetShownText(this, m_text);
  return TRUE;
}

void RwRegisterCertificateDialogs()
{
  RwAddVpnResources();
  RwSetCertificateDialogs(&kDialogs);
}
