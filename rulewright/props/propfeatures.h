// The Properties pages whose controls depend on the rest of the policy: LDAP
// account management (its time-out kept within the TCP session's), gateway
// clusters and backup gateways, IP pool NAT (neither switched off while
// network objects use them), and desktop security (the setup's policies and
// their codes).
#pragma once

#include "props/proppages.h"

class CPropLdap : public CPropPage {
  DECLARE_DYNCREATE(CPropLdap)
public:
  CPropLdap();

protected:
  void Exchange(CNxDataExchange &x) override;
  // The boxes save the whole page, which sets what is enabled.
  void OnBoxClicked();
  DECLARE_MESSAGE_MAP()
};

class CPropHighAvailability : public CPropPage {
  DECLARE_DYNCREATE(CPropHighAvailability)
public:
  CPropHighAvailability();

protected:
  void BeforeExchange(CNxDataExchange &x) override;
  void Exchange(CNxDataExchange &x) override;
  void OnBoxClicked();
  // Puts a cleared box back while objects use its feature (not while the
  // page is filled), and offers the members' install option with clusters.
  void ApplyClusterRule(bool filling);
  DECLARE_MESSAGE_MAP()
};

class CPropIpPoolNat : public CPropPage {
  DECLARE_DYNCREATE(CPropIpPoolNat)
public:
  CPropIpPoolNat();

protected:
  void BeforeExchange(CNxDataExchange &x) override;
  void Exchange(CNxDataExchange &x) override;
  void OnBoxClicked();
  void ApplyPoolRule(bool filling);
  DECLARE_MESSAGE_MAP()
};

class CPropDesktopSecurity : public CPropPage {
  DECLARE_DYNCREATE(CPropDesktopSecurity)
public:
  CPropDesktopSecurity();

protected:
  bool Exchanges(const RwPropBinding &row) const override;
  void Exchange(CNxDataExchange &x) override;
  // The expiry choice goes into the working copy at once.
  void OnNoExpiry();
  void OnExpires();
  DECLARE_MESSAGE_MAP()
};
