// The VLANs page of the user and template sheet: the VLANs the user may
// join, gathered from the network objects' switches and stored as VLAN
// numbers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxVlan;

class CUserObjVlan : public CNxPropertyPage {
  DECLARE_DYNAMIC(CUserObjVlan)
public:
  CUserObjVlan();
  ~CUserObjVlan() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  CNxObjSelectListbox m_list;
  CWritePermissionPolicy m_policy;

private:
  // The VLANs of every switch of vendor "xylan", one per number (the first
  // switch to describe a number wins), in the order found.
  void CollectVlans();
  void FillList();

  std::vector<std::unique_ptr<CNxVlan>> m_vlans;
  std::map<std::string, CNxVlan *> m_byNumber;
  bool m_firstLoad = true;
};
