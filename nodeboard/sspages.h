// The module detail sheet: a read-only property sheet titled with the
// module's name, a General page with the module's network-object data, and
// one page per installed product with its latest status. The pages outlive
// the sheet (the General page belongs to the module table, each product page
// to its product handler) and every fill overwrites all their fields.
#pragma once

#include "platform/qt/propsheet.h"

class CSSPropertySheet : public CPropertySheet {
  DECLARE_DYNAMIC(CSSPropertySheet)
public:
  CSSPropertySheet();
  explicit CSSPropertySheet(UINT captionId, CWnd *parent = nullptr, UINT selectPage = 0);
  explicit CSSPropertySheet(const char *caption, CWnd *parent = nullptr, UINT selectPage = 0);

  // Only a close button stays, centred with Help.
  BOOL OnInitDialog() override;
  // Esc closes the sheet with the OK result.
  BOOL PreTranslateMessage(MSG *msg) override;
};

// The common part of the pages: the fields move into read-only edits, and the
// sheet's OK button becomes its close button.
class CSSPropertyPageBase : public CPropertyPage {
  DECLARE_DYNAMIC(CSSPropertyPageBase)
public:
  using CPropertyPage::CPropertyPage;
  BOOL OnInitDialog() override;
};

class CSSPP_General : public CSSPropertyPageBase {
  DECLARE_DYNAMIC(CSSPP_General)
public:
  CSSPP_General();
  void Fill(const char *name, const char *ipaddr, const char *comment, const char *updated, const char *clusterName,
            int clusterMember, int firewall, int bandwidth, int compression, int highAvailability);
  void DoDataExchange(CDataExchange *dx) override;

  CString m_name, m_ipaddr, m_comment, m_updated, m_clusterName;
  int m_clusterMember = 0;
  int m_firewall = 0, m_bandwidth = 0, m_compression = 0, m_highAvailability = 0;
};

class CSSPP_NX : public CSSPropertyPageBase {
  DECLARE_DYNAMIC(CSSPP_NX)
public:
  CSSPP_NX();
  void Fill(const char *status, const char *policy, const char *installedAt, const char *accepted,
            const char *dropped, const char *logged);
  void DoDataExchange(CDataExchange *dx) override;
  CString m_status, m_policy, m_installedAt, m_accepted, m_dropped, m_logged;
};

class CSSPP_QD : public CSSPropertyPageBase {
  DECLARE_DYNAMIC(CSSPP_QD)
public:
  CSSPP_QD();
  void Fill(const char *status, const char *policy, const char *conversations, const char *pendingPackets,
            const char *pendingBytes);
  void DoDataExchange(CDataExchange *dx) override;
  CString m_status, m_policy, m_conversations, m_pendingPackets, m_pendingBytes;
};

class CSSPP_COPMR : public CSSPropertyPageBase {
  DECLARE_DYNAMIC(CSSPP_COPMR)
public:
  CSSPP_COPMR();
  void Fill(const char *status);
  void DoDataExchange(CDataExchange *dx) override;
  CString m_status;
};

class CSSPP_HA : public CSSPropertyPageBase {
  DECLARE_DYNAMIC(CSSPP_HA)
public:
  CSSPP_HA();
  void Fill(const char *status, const char *started, const char *priority);
  void DoDataExchange(CDataExchange *dx) override;
  CString m_status, m_started, m_priority;
};
