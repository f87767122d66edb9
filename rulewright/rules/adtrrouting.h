// The routing warning shown before a policy with address-translation rules
// is verified, viewed or installed: routing tables must know the translated
// addresses. The administrator can silence it for the whole policy.
#pragma once

#include "platform/core/basetypes.h"
#include "platform/qt/dialog.h"

class NxSet;
class CNxRulesDoc;

constexpr UINT IDD_ADTR_ROUTING = 353;
constexpr int IDC_ADTR_ROUTING_SKIP = 1211;

class CAdtrRoutingDlg : public CDialog {
public:
  // props: the policy properties the check box writes "adtr_skip_routing_msg" of.
  CAdtrRoutingDlg(NxSet *props, CWnd *parent);
  ~CAdtrRoutingDlg() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

private:
  NxSet *m_props;
  class CWritePermissionPolicy *m_policy;
};

// 1 when the dialog was not shown or ended with OK, 2 on Cancel. doc: the
// document whose current kind is marked modified when the choice is kept
// offline (none: nothing is marked).
int ShowAdtrRoutingWarning(CNxRulesDoc *doc);

// What Verify, View and Install do first: the automatic rules of every
// selected rule base are built again, then, when the security rule base has
// address-translation rules, the routing warning. 0 when the user cancelled.
int RunAddressTranslationCheck(CNxRulesDoc *doc);

// Template 353 and its texts.
void RwAddAdtrRoutingResources();
