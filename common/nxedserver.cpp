/*
 * Name and version requests to the server share one path: a body set is built, the dialog and its
 * handlers are created, the command is sent, the dialog runs modally, and the answer is then read
 * from the handler. Without a session, hosts and ports are looked up on this machine, while a
 * version fetch is refused. The input box is separate: its template, registered at the end, is
 * laid out for CInputBoxDlg, which InputBox runs.
 */
#include "common/nxedserver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/dlgtemplate.h"

namespace {

// Indexed by NxResolveKind and sent as the request's "type", so the order must match that enum.
const char *const kResolveTypes[] = {"host", "network", "tcp-port", "udp-port", "rpc"};

struct ServerErrorRow {
  int code;
  const char *message;
};
// A code of 0 ends the table, so 0 cannot serve as a real error code here.
const ServerErrorRow kServerErrors[] = {
    {702, "Failed to create backup files. Verify you have free disk space on the management server."},
    {600, "Someone else (%1) is using Policy Editor - Information is locked. You can either retry connecting "
          "when %1 logs out, or login again in read-only mode."},
    {0, nullptr},
};

// An attribute's text is the name of its value set; a null set or a missing key gives null.
const char *attrText(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

// Null text becomes an empty name. The callers pass the new set to Add and afterwards release just
// the body.
NxSet *leaf(const char *text) { return new NxSet(NxAtom(text ? text : "")); }

bool resolveHost(const char *name, CString &out) {
  addrinfo hints{};
  // Restricts the lookup to IPv4, since the result is written as four decimal octets.
  hints.ai_family = AF_INET;
  addrinfo *found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) {
    AfxMessageBox("Error: Cannot Resolve Name!", MB_OK | MB_ICONSTOP);
    return false;
  }
  bool ok = false;
  for (addrinfo *a = found; a && !ok; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr)
      continue;
    const unsigned char *b =
        reinterpret_cast<const unsigned char *>(&reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr);
    out.Format("%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    ok = true;
  }
  freeaddrinfo(found);
  if (!ok)
    AfxMessageBox("Error: Cannot Resolve Name!", MB_OK | MB_ICONSTOP);
  return ok;
}

bool resolvePort(const char *name, CString &out, bool tcp) {
  if (servent *s = getservbyname(name, tcp ? "tcp" : "udp")) {
    // s_port is in network byte order; without ntohs, port 80 would come out as 20480 on a
    // little-endian machine.
    out.Format("%d", int(ntohs(uint16_t(s->s_port))));
    return true;
  }
  // The lookup under the other protocol just chooses the message; the result is false either way.
  if (getservbyname(name, tcp ? "udp" : "tcp"))
    AfxMessageBox(tcp ? "Name is not of a TCP service" : "Name is not of a UDP service", MB_OK | MB_ICONEXCLAMATION);
  else
    AfxMessageBox("Unrecognized service name!", MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// The result handler that also keeps the done body's `version`.
class VersionHandler : public COperationResultHandler {
public:
  using COperationResultHandler::COperationResultHandler;
  // Picks the version out before the base class handles the notification. One without a version
  // leaves the earlier text in place.
  void OnNotification(NxSet *set) override {
    NxSet *body = set ? set->Find(NxAtom("body")) : nullptr;
    if (const char *v = attrText(body, "version"))
      m_version = v;
    COperationResultHandler::OnNotification(set);
  }
  CString m_version;
};

}  // namespace

int StartWinsock() { return 1; }

bool ResolveAddressOrPort(const char *name, CString &out, int kind) {
  // The range test also guards the index into kResolveTypes below.
  if (!name || kind < 0 || kind > 4)
    return false;
  CNxSession *session = GetSession();
  if (!session) {
    // There is no local lookup for these two kinds, so they fail without a message.
    if (kind == NX_RESOLVE_NETWORK || kind == NX_RESOLVE_RPC)
      return false;
    if (!StartWinsock())
      return false;
    if (kind == NX_RESOLVE_HOST)
      return resolveHost(name, out);
    return resolvePort(name, out, kind == NX_RESOLVE_TCP_PORT);
  }
  NxSet *body = new NxSet(NxAtom("body"));
  body->Add(NxAtom("type"), leaf(kResolveTypes[kind]));
  body->Add(NxAtom("name"), leaf(name));
  CString description("Resolving name %1...");
  description.Replace("%1", name);
  // Declared before the two handlers, which hold its address, so that it is destroyed after them.
  CServerOperationDlg dialog(description, nullptr, "abort-command");
  COperationResultHandler done(session, &dialog, COperationResultHandler::END_ON_SUCCESS);
  COperationAbortHandler aborted(session, &dialog);
  int rc = session->SendCommand("resolve-name", body, nullptr, 1, 1, 0, 1);
  // Released before rc is tested, so a failed send does not leak the body.
  nxset_release(body);
  if (rc != 0)
    return false;
  if (dialog.DoModal() != IDOK)
    return false;
  // Only an operation that ended answers; an abort ends the dialog with OK too.
  if (dialog.m_state != CServerOperationDlg::STATE_DONE)
    return false;
  // The dialog can reach its done state with an error, so the handler's flag is tested before its
  // text is taken as the answer.
  if (done.m_error) {
    AfxMessageBox("Error: Cannot Resolve Name!", MB_OK | MB_ICONSTOP);
    return false;
  }
  out = done.m_resultText;
  return true;
}

CString FetchNxVersion(const char *name) {
  CNxSession *session = GetSession();
  if (!session) {
    AfxMessageBox("Not Supported in Local Mode", MB_OK | MB_ICONEXCLAMATION);
    return CString();
  }
  NxSet *body = new NxSet(NxAtom("body"));
  body->Add(NxAtom("target"), leaf(name));
  CServerOperationDlg dialog(254u, nullptr, "abort-command");
  VersionHandler done(session, &dialog, COperationResultHandler::END_ON_SUCCESS);
  COperationAbortHandler aborted(session, &dialog);
  // The dialog knows the request it waits for, so that Abort stops that one.
  dialog.AddRequest(session->GetSequence() + 1);
  // The dialog was given the sequence number expected for this command, so no other command may be
  // sent on the session between the two calls.
  int rc = session->SendCommand("fetch-nxversion", body, nullptr, 1, 1, 0, 1);
  nxset_release(body);
  if (rc != 0)
    return CString();
  INT_PTR result = dialog.DoModal();
  // Tested before the dialog's result, so an error's text is reported however the dialog ended.
  if (done.m_error) {
    COperationReportDlg report(COperationReportDlg::MODE_CLOSE, nullptr, "abort-command");
    report.m_caption = "Version fetch error";
    report.m_reportText = done.m_resultText;
    report.DoModal();
    return CString();
  }
  if (result == IDOK && dialog.m_state == CServerOperationDlg::STATE_DONE)
    return done.m_version;
  // Aborted, or the server never answered the abort: the field stays as it
  // was, and the person is told why.
  AfxMessageBox(dialog.RunningCount() ? "No response from server!" : "The version fetch was aborted.",
                MB_OK | MB_ICONEXCLAMATION);
  return CString();
}

void ShowServerErrorMessage(int code, const char *name) {
  for (const ServerErrorRow *row = kServerErrors; row->code; ++row) {
    if (row->code != code)
      continue;
    CString text(row->message);
    // Message 600 holds %1 twice and both become the name; with a null name the marks stay in the
    // text.
    if (name)
      text.Replace("%1", name);
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    return;
  }
}

bool InputBox(UINT captionId, UINT promptId, CString &value, UINT fieldId) {
  CInputBoxDlg dialog(captionId, promptId, value, fieldId);
  // On Cancel the caller's value is left unchanged.
  if (dialog.DoModal() != IDOK)
    return false;
  value = dialog.m_value;
  return true;
}

// The initial text is stored twice: m_value follows the edit control, while m_initial stays as the
// reference for the quote check.
CInputBoxDlg::CInputBoxDlg(UINT captionId, UINT promptId, const char *initial, UINT fieldId)
    : CDialog(IDD_INPUT_BOX), m_value(initial), m_initial(initial) {
  AfxLoadString(captionId, m_caption);
  AfxLoadString(promptId, m_prompt);
  if (fieldId)
    AfxLoadString(fieldId, m_field);
}

BOOL CInputBoxDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_caption);
  SetDlgItemText(IDC_INPUT_PROMPT, m_prompt);
  return TRUE;
}

void CInputBoxDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  // When saving, this moves the typed text into m_value, so it must run before the quote check
  // below.
  DDX_Text(dx, IDC_INPUT_VALUE, m_value);
  // What the box takes (a stored mask's name) is kept in the policy files,
  // which would write an apostrophe for a double quote; the text it was
  // opened with is the caller's to keep.
  if (dx->m_bSaveAndValidate)
    CNxDataExchange(dx, nullptr, this).RefuseDoubleQuoteIn(m_field, m_value, m_initial);
}

namespace {
// The ids must match those used in OnInitDialog and DoDataExchange. The last number in the
// template below is the count of these rows and must change with them.
const NxDlgItem kInputItems[] = {
    {IDC_INPUT_PROMPT, NX_CTL_STATIC, "", SS_LEFT, 7, 7, 170, 10},
    {IDC_INPUT_VALUE, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 20, 170, 12},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 40, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 94, 40, 50, 14},
};
const NxDlgTemplate kInputTemplate[] = {
    {IDD_INPUT_BOX, "Used by InputBox function ", WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_CENTER, 0,
     0, 184, 61, "MS Sans Serif", 8, kInputItems, 4}};
}  // namespace

// The 1 is the number of templates in kInputTemplate.
void NxAddEditorHelperResources() { NxAddDialogTemplates(kInputTemplate, 1); }
