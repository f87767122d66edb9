// The Traffic Control page of the policy Properties sheet: the defaults of
// the bandwidth policy (default and maximum weight, default interface rate,
// rate unit). It edits its own copy of the bandwidth defaults set rather
// than the policy's properties; OK makes the copy the defaults and shows
// every rate in the chosen unit.
#pragma once

#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class NxSet;

enum : UINT {
  IDD_PROP_TRAFFIC_CONTROL = 466,
  IDC_QD_DEFAULT_WEIGHT = 373,
  IDC_QD_MAX_WEIGHT = 377,
  IDC_QD_INTERFACE_RATE = 374,
  IDC_QD_RATE_UNITS = 375,
  IDC_QD_NOTE = 835,
  IDS_QD_WEIGHT_ORDER = 61871,
};

class CPropQDPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CPropQDPage)
public:
  CPropQDPage();
  // A page that was never applied nor cancelled releases its copy here.
  ~CPropQDPage() override;
  CPropQDPage(const CPropQDPage &) = delete;
  CPropQDPage &operator=(const CPropQDPage &) = delete;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // Refuses a maximum weight below the default weight (61871).
  BOOL OnKillActive() override;
  void OnOK() override;
  void OnCancel() override;

  NxSet *BandwidthCopy() const { return m_bandwidth; }
  NxSet *CompressionCopy() const { return m_compression; }

private:
  void ExchangeInterfaceRate(CDataExchange *dx);
  // A weight from 1 to highest, else its range is shown and the save fails.
  void CheckWeight(CDataExchange *dx, int id, long highest);
  void ExchangeUnits(CDataExchange *dx);

  NxSet *m_bandwidth = nullptr;
  // The compression defaults are replaced by the page's copy on OK: the
  // page shows none of them, but both rule kinds' defaults go together.
  NxSet *m_compression = nullptr;
  // Like the sheet's other pages: read only without the editing permission.
  CWritePermissionPolicy m_policy;
};

// The page for the Properties sheet (the sheet deletes it).
CNxPropertyPage *RwMakeTrafficControlPage();
// Adds the page's template and texts unless there already. Once or more.
void RwAddTrafficControlResources();
