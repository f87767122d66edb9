// The Session Setup sheet: the module page chooses the module, interface,
// direction and update interval; the data page chooses what is charted, the
// measurement, the connection display and the chart's maximum. Both pages
// edit the set the opener points them at (the opener hands them a copy of the
// session's setup and keeps it only on OK). The sheet hands back the chosen
// direction, the interface's two rates and the data page's maximum.
#pragma once

#include <string>
#include <vector>

#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "platform/core/cstring.h"
#include "platform/qt/gdi.h"
#include "platform/qt/listctrl.h"

class CInterfaceTargetObj;
class CNxDataExchange;
class CNxObject;
class NxSet;

class SetupProperties : public CNxPropertySheet {
  DECLARE_DYNAMIC(SetupProperties)
public:
  SetupProperties(UINT captionId, CWnd *parent, UINT selectPage);

  int GetDirection() const { return m_direction; }
  void SetDirection(int direction) { m_direction = direction; }
  int GetInboundRate() const { return m_inboundRate; }
  void SetInboundRate(int rate) { m_inboundRate = rate; }
  int GetOutboundRate() const { return m_outboundRate; }
  void SetOutboundRate(int rate) { m_outboundRate = rate; }
  BOOL OnInitDialog() override;

private:
  int m_direction = 2;
  int m_outboundRate = 0;
  int m_inboundRate = 0;
};

// The interface list: owner-drawn rows of interface targets.
class CSetupInterfaceList : public CListCtrl {
public:
  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  CPalette *palette = nullptr;
};

class ModuleSetupPropPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(ModuleSetupPropPage)
public:
  ModuleSetupPropPage();
  explicit ModuleSetupPropPage(const char *moduleFilter);
  ~ModuleSetupPropPage() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnApply() override;

  void FillInterfaceList();
  void AddModuleInterfaces(CNxObject *module);
  // A fresh "{8-4-4-4-12}" text in upper-case hex.
  static CString MakeUid();
  void OnDrawItem(LPDRAWITEMSTRUCT dis);
  void OnInterfaceChanged(NMHDR *hdr, LRESULT *result);
  void OnIntervalDeltaPos(NMHDR *hdr, LRESULT *result);
  // A direction button clicked: the person's choice, kept across rows.
  void OnDirectionClicked();

  long GetInterval() const { return m_interval; }
  CListCtrl &InterfaceList() { return m_list; }

  // The row shown when no module has an active interface.
  static const char *const kNoInterfaceText;

protected:
  DECLARE_MESSAGE_MAP()

private:
  void SetDirectionButtons(int inbound, int outbound, int either);
  // NXIF_* of the checked direction button, -1 when none is.
  int CheckedDirection();
  void DeleteTargets();
  SetupProperties *Sheet() const;

  CString m_moduleFilter;
  long m_interval = 2;
  // The direction the setup had or the person last chose (-1: none yet).
  int m_direction = -1;
  CSetupInterfaceList m_list;
  CPalette m_palette;
  std::vector<CInterfaceTargetObj *> m_targets;
};

class DataSetupPropPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(DataSetupPropPage)
public:
  DataSetupPropPage();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // Tells what the saves left out of the setup (below), then the framework's.
  BOOL OnApply() override;

  void ExchangeServiceEntities(CNxDataExchange &x);
  void ExchangeNetworkEntities(CNxDataExchange &x);
  // The "All" query of the store's services_etm list; "" when there is none.
  CString GetServicesFilter() const;
  void OnAdd();
  void OnRemove();
  void UpdateMoveButtons();
  void OnServices();
  void OnNetworkObjects();
  void OnUseDefaultScaling();
  void OnSetMaximum();
  void OnBytes();
  void OnPackets();
  void OnLineUtilization();
  // 1 when the maximum may stand (default scaling sets it); else the
  // exchange has failed.
  int CheckMaximum(CDataExchange *dx);
  void CheckMaximumLimit(CDataExchange *dx, long long limit);

  int GetMaximum() const { return m_maximum; }
  void SetMaximum(int maximum) { m_maximum = maximum; }
  const CString &GetUnitText() const { return m_unitText; }

protected:
  void OnSelectionChanged();
  DECLARE_MESSAGE_MAP()

private:
  bool ServicesMode() const;
  CNxObjListbox &Available();
  CNxObjListbox &Selected();
  void ShowMode(bool services);
  void SetUnit(UINT id);
  // Fills the pair from the objects that pass; a filter that does not parse
  // is told and ignored.
  void FillPair(CNxObjListbox &available, CNxObjListbox &selected, bool services, const char *filter);
  void SaveSelected(CNxObjListbox &selected);
  // The names of the setup's entities that none of the four lists holds:
  // the page cannot offer them, so a save leaves them out of the setup.
  void NoteUnoffered();
  SetupProperties *Sheet() const;

  CNxObjListbox m_networkAvailable, m_networkSelected, m_servicesAvailable, m_servicesSelected;
  int m_maximum = 0;
  CString m_unitText;
  // What the saves of this run left out, told once when the sheet is applied.
  std::vector<std::string> m_unoffered;
};

// What an accepted sheet hands back to its opener.
struct SetupSheetResult {
  int inboundRate = 0;
  int outboundRate = 0;
  int direction = 2;
  int maximum = 0;
};
// Runs the sheet over a copy of *setup (the main frame knows it is open
// meanwhile). On IDOK the copy replaces *setup (the old set is released) and
// result is filled; on Cancel *setup is left as it was. presetMaximum goes to
// the data page (0: the opener computes its own).
INT_PTR RunSessionSetupSheet(NxSet **setup, int presetMaximum, SetupSheetResult &result);
