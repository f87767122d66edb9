// Name resolution, module versions, server error messages and the input box
// of the editor's dialogs. With a session the server answers (through the
// operation dialog); working from local files this machine's resolver and
// services database do.
#pragma once

#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"
#include "platform/qt/dialog.h"

// Kinds of ResolveAddressOrPort.
enum NxResolveKind { NX_RESOLVE_HOST = 0, NX_RESOLVE_NETWORK = 1, NX_RESOLVE_TCP_PORT = 2, NX_RESOLVE_UDP_PORT = 3,
                     NX_RESOLVE_RPC = 4 };

// The sockets library needs no start here; kept for the callers' step.
int StartWinsock();
// True with the address or port in out; every failure has shown its message
// (except the kinds local files cannot resolve, network and RPC). With a
// session a resolution aborted or cut short is a failure too.
bool ResolveAddressOrPort(const char *name, CString &out, int kind);
// The server's version text of module name, the empty text on any failure.
CString FetchNxVersion(const char *name);
// Shows the message of a known server error code (%1: name); unknown codes
// show nothing.
void ShowServerErrorMessage(int code, const char *name);
// Runs the input box; on OK the text goes to value and the result is true.
// fieldId names the text in a refusal (0: the label beside it).
bool InputBox(UINT captionId, UINT promptId, CString &value, UINT fieldId = 0);

enum : UINT { IDD_INPUT_BOX = 417, IDC_INPUT_PROMPT = 61810, IDC_INPUT_VALUE = 225 };

// A one-line input box (template 417). OK refuses a new text with a double
// quote, as the policy files cannot hold one.
class CInputBoxDlg : public CDialog {
public:
  CInputBoxDlg(UINT captionId, UINT promptId, const char *initial, UINT fieldId = 0);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  CString m_caption;
  CString m_prompt;
  CString m_value;
  // The text the box opened with.
  CString m_initial;
  // What a refusal calls the text (empty: the label beside it).
  CString m_field;
};

// Template 417 and the texts of these helpers.
void NxAddEditorHelperResources();
