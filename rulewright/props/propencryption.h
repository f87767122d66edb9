// The Encryption page of the Properties sheet: how often the IKE and IPsec
// security associations and the SKIP session keys are renegotiated, and the
// range from which manual IPsec SPIs are allocated. Its limits and the
// product version come from the encryption methods the server offers.
#pragma once

#include <optional>

#include "platform/core/cstring.h"
#include "props/proppages.h"

class CPropEncryption : public CPropPage {
  DECLARE_DYNCREATE(CPropEncryption)
public:
  CPropEncryption();
  BOOL OnInitDialog() override;

  // The limits the encryption methods give; a missing one is not checked.
  std::optional<long> m_ikeMin, m_ikeMax, m_ipsecMin, m_ipsecMax, m_skipMin;
  CString m_version;

protected:
  void Exchange(CNxDataExchange &x) override;
  void ReadLimits();
  void WriteDefaults();
  // Shows the message (formatted with the numbers) and fails on the field.
  void FailWith(CDataExchange *dx, int field, UINT message, long first, long second = 0);
};
