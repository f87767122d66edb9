/*
 * Runs the key step of a gateway's wizard, where one press of a button looks for two keys on the
 * server and obtains whichever is missing. The click handler sends the queries first, which put
 * the id of a key that was found into its label, and then runs an operation for a missing key, the
 * authority's before the Diffie-Hellman one. Queries and operations alike send a copy of the
 * page's working set wrapped in a body. Only an obtained key is written to the working set; one
 * found by a query changes just its label.
 */
#include "wizards/wizgwenc.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/serveroperation.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "wizards/res/rwwizres.h"

namespace {

// A copy of the working set to send: unnamed, with a reference to the
// object, or under its own name without one.
NxSet *RequestBody(NxSet *working, bool withReference)
{
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  // A copy is sent, so the rename and the added reference below leave the page's working set as it
  // is.
  NxSet *object = nxset_copy(working, -1);
  if (withReference) {
    object->Set(NxAtom("#name"), MakeObjectRef(working));
    object->Rename(NxAtom(""));
  }
  body->Set(NxAtom("object"), object);
  // The body goes out with one reference, which the caller drops with nxset_release once its
  // request is over.
  return body;
}

struct KeyKind {
  const char *subject;
  UINT operationText, reportTitle;
};
// By key (authority, Diffie-Hellman) and by where keys are kept (local, elsewhere).
const KeyKind kKinds[2][2] = {
    {{"generate-cert-key", 635, 636}, {"get-cert-key", 637, 638}},
    {{"generate-dh-key", 641, 639}, {"get-dh-key", 642, 640}},
};

}  // namespace

IMPLEMENT_DYNAMIC(CWizGatewayEncTab, CNxWizardPage)

BEGIN_MESSAGE_MAP(CWizGatewayEncTab, CNxWizardPage)
  ON_BN_CLICKED(IDC_WIZ_ENC_CREATE, OnCreate)
END_MESSAGE_MAP()

CWizGatewayEncTab::CWizGatewayEncTab() : CNxWizardPage(IDD_WIZ_GATEWAY_ENC, "PICTURE_MACHWIZ") {}

void CWizGatewayEncTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  ExchangeName(x, 1, 0);
  Explain(x, IDC_WIZ_ENC_CREATE, "get_enc_exp");
  Explain(x, IDC_WIZ_ENC_CREATE_EXP, "enc_create_exp");
  Explain(x, IDC_WIZ_ENC_WARNING, "enc_warning");
}

bool CWizGatewayEncTab::QueryKey(const char *subject, bool withReference, bool *exists, int label)
{
  *exists = false;
  NxSet *body = RequestBody(m_working, withReference);
  NxSet *reply = nullptr;
  int result = GetSession()->SendCommand(subject, body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  // A reply without a body still makes the request a success: *exists stays false, and the true
  // result lets OnCreate go on to obtain the key.
  if (result == 0 && reply)
    if (NxSet *answer = reply->Find(NxAtom("body"))) {
      *exists = true;
      SetDlgItemText(label, GetAttrString(answer, NxAtom("key-id")));
    }
  if (reply)
    nxset_release(reply);
  return result == 0;
}

bool CWizGatewayEncTab::ObtainKey(bool authority, bool local)
{
  // Index 0 stands for the authority's key and for local keeping: ObtainKey(false, true) picks
  // kKinds[1][0], "generate-dh-key" with the texts 641 and 639.
  const KeyKind &kind = kKinds[authority ? 0 : 1][local ? 0 : 1];
  CServerOperationDlg dialog(kind.operationText, this, "abort-command");
  COperationResultHandler done(GetSession(), &dialog,
                               COperationResultHandler::END_ON_SUCCESS | COperationResultHandler::KEEP_RESULT);
  NxSet *body = RequestBody(m_working, true);
  NxOperationOutcome outcome = RunServerOperation(dialog, done, kind.subject, body);
  nxset_release(body);
  NxSet *result = done.TakeResult();
  if (outcome == NX_OPERATION_FAILED) {
    COperationReportDlg report(COperationReportDlg::MODE_CLOSE, this, "abort-command");
    AfxLoadString(kind.reportTitle, report.m_caption);
    report.m_reportText = done.m_resultText;
    report.DoModal();
  }
  bool made = outcome == NX_OPERATION_OK && result;
  if (made) {
    if (authority)
      m_working->Set(NxAtom("_certificate-authority-key"), result);
    const char *id = GetAttrString(result, NxAtom("key-id"));
    SetAttrString(m_working, NxAtom(authority ? "nxsignkey" : "nxkey"), id);
    SetDlgItemText(authority ? IDC_WIZ_ENC_CA_KEY : IDC_WIZ_ENC_DH_KEY, id);
    // A generated authority key is marked "#cert-gen" and a fetched one "#cert-get", while a
    // Diffie-Hellman key gets "#dh-genget" either way.
    SetAttrString(m_working, NxAtom(!authority ? "#dh-genget" : local ? "#cert-gen" : "#cert-get"), "true");
  }
  // Released only here, since id was read from the result and is used up to this point.
  if (result)
    nxset_release(result);
  return made;
}

void CWizGatewayEncTab::OnCreate()
{
  if (!GetSession()) {
    AfxMessageBox(664, MB_OK);
    return;
  }
  if (!m_working)
    return;
  bool authority = false, dh = false;
  if (!QueryKey("cert-query", true, &authority, IDC_WIZ_ENC_CA_KEY))
    return;
  // Without the authority's key the Diffie-Hellman key is made anew as well.
  if (authority && !QueryKey("dh-query", false, &dh, IDC_WIZ_ENC_DH_KEY))
    return;
  // Any value but exactly "local", an empty one included, means that the keys are fetched.
  bool local = strcmp(GetAttrString(m_working, NxAtom("keyloc")), "local") == 0;
  // A key that could not be made ends Create: the next one is not asked for.
  if (!authority && !ObtainKey(true, local))
    return;
  if (!dh)
    ObtainKey(false, local);
}
