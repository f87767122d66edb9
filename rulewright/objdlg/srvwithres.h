// The service-with-resource dialog: the pair a rule's Service cell holds
// when a security server is to check a resource inside a service's traffic.
// It lists the services that name a resource type and, for the chosen one,
// the resources of that type (and groups of them); both sides can be edited
// in place. The compound's editor runs it.
#pragma once

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"

class CNxCompoundSrvObj;
class CNxObject;

class CServiceWithResourceDlg : public CDialog {
public:
  // trafficControl: only URI services and resources for traffic control.
  CServiceWithResourceDlg(CNxCompoundSrvObj *compound, int trafficControl, CWnd *parent);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // A service, a resource and a pair the owning cell does not hold yet.
  void OnOK() override;

  void OnSelectService();
  void OnSelectResource();
  void OnEditService();
  void OnEditResource();

  // Whether an inner Edit changed a name or colour during this run.
  int HasChanged() const { return m_changed; }
  int IsTrafficControl() const { return m_trafficControl; }

private:
  void FillServices();
  void FillResources();
  // The inner Edit of one side; 1 when it ran.
  int EditListed(CNxObject *object);
  // The resource type the service's protocol type asks for, or null.
  const char *ResourceTypeFor(CNxObject *service) const;
  bool OffersService(CNxObject *service) const;

  CNxCompoundSrvObj *m_compound;
  int m_trafficControl;
  int m_changed = 0;
  CWritePermissionPolicy m_policy;
  CNxObjListbox m_services;
  CNxObjCombobox m_resources;

  DECLARE_MESSAGE_MAP()
};

// The editor of the compound: runs the dialog; 0 after OK (and after Cancel
// when an inner Edit changed a name or colour of a complete pair), else 2
// with the service and resource as they were.
int RwEditServiceWithResource(CNxObject *object, int startPage, int flags);

// Registers the compound's editor (start-up).
void RwRegisterServiceWithResourceEditor();
