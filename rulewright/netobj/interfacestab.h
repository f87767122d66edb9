// The Interfaces tab of workstations and gateways, routers, switches and
// integrated firewalls, and in its second mode the VLANs tab of switches:
// the entries of the edited object, added, edited and removed one by one or
// replaced as a whole by what the management server reads from the device.
// The opener loads the entries into the tab's category before the sheet runs
// and stores them back after OK; the list order becomes the stored order.
#pragma once

#include "common/nxwriteperm.h"
#include "netobj/hostsheet.h"

class CNxObject;
class CNxObjectCategory;
class CNxInterface;
class CListCtrl;
class NxSet;

enum : int { RW_IFTAB_INTERFACES = 1, RW_IFTAB_VLANS = 2 };

class CHostNetObjDlgInterfacesTab : public CHostPropertyPage {
  DECLARE_DYNCREATE(CHostNetObjDlgInterfacesTab)
public:
  CHostNetObjDlgInterfacesTab();
  // object: the edited object; category: the network objects it lives in;
  // owner: the workstation sheet or none; mode: interfaces or VLANs.
  CHostNetObjDlgInterfacesTab(CNxObject *object, CNxObjectCategory *category, IHostSheet *owner, int mode,
                              UINT templateId);
  ~CHostNetObjDlgInterfacesTab() override;

  // The interface whose editor opens as soon as the tab is shown.
  void SetInitialInterface(const char *name) { m_initialInterface = name ? name : ""; }
  int HasInitialInterface() const { return !m_initialInterface.IsEmpty(); }
  // "if-%d" or "vlan-%d".
  const char *GetEntryPattern() const;
  CNxObjectCategory *GetCategory() { return m_category; }
  int GetMode() const { return m_mode; }
  // Whether some interface limits its valid addresses.
  int HasValidAddresses();
  int HasInterfaces();
  // The running number handed to the next interface editor.
  void SetRunningNumber(int n) { m_runningNumber = n; }

  void SetupConditions() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnSetActive() override;
  void OnOK() override;

  void SetupExtraColumns();
  void AddInterfaceItem(int row, CNxObject *object);
  // 1 when the rows' anti-spoofing settings may stand together.
  int ValidateAntiSpoofing();
  void UpdateButtons();
  void OnAdd();
  void OnEdit();
  void OnRemove();
  void OnGet();

private:
  CListCtrl *List();
  NxSet *Owner();
  const char *NameKey() const;
  int SelectedRow();
  void SelectRow(int row);
  void FillContext(CNxInterface *face);
  void ReloadList();
  // Whether a rule's Install On cell names the interface of entry.
  int IsInstalledOn(NxSet *entry);
  void OnItemChanged(struct NMHDR *, LRESULT *result);
  void OnDoubleClick(struct NMHDR *, LRESULT *result);

  CNxObject *m_object = nullptr;
  CNxObjectCategory *m_networkObjects = nullptr;
  CNxObjectCategory *m_category;
  int m_mode = RW_IFTAB_INTERFACES;
  CString m_initialInterface;
  int m_runningNumber = 0;
  // The person let the host go on with no active interface: asked once per
  // sheet, not again at each later exchange (leaving the tab, then OK).
  bool m_inactiveAccepted = false;
  CWritePermissionPolicy m_policy;
  DECLARE_MESSAGE_MAP()
};

// The body of a request about a device: {object: a deep copy of its set named
// "__SNMP__", whose `name` is "___" followed by the object's name}. One
// reference for the caller.
NxSet *RwNewSnmpRequestBody(NxSet *objectSet);
