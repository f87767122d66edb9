/*
 * Runs a dialog page whose defaults and checks depend on limits and a product version taken from
 * the encryption methods set. OnInitDialog loads them into members first, because WriteDefaults
 * and Exchange both rely on them. Exchange serves both directions: when filling, it writes
 * defaults for absent keys and hides the controls that only one version shows; when saving, it
 * moves the fields into the property set and then compares the typed numbers with the limits. A
 * number out of bounds goes to FailWith, which shows a message and fails the exchange.
 */
#include "props/propencryption.h"

#include <cstdlib>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "props/res/rwpropsres.h"

namespace {

// The SKIP byte limit of the full product.
constexpr long kSkipBytesMinimum = 10000;
// The SKIP time a too short one becomes on the VPN product.
const char kSkipTimeFloor[] = "600";
// The manual IPsec SPI range.
constexpr int kSpiLowest = 0x100;
constexpr int kSpiHighest = 0xFFFF;

// A limit: decimal, octal or "0x" hexadecimal text; none when absent or empty.
std::optional<long> Limit(NxSet *entry, const char *key)
{
  // A null entry reads as empty text, so a missing set means no limit, which differs from a limit
  // of 0.
  const char *text = entry ? GetAttrString(entry, NxAtom(key)) : "";
  if (!*text)
    return std::nullopt;
  // Base 0 lets the prefix decide: "0x10" is 16, "010" is 8 and "10" is 10.
  return std::strtol(text, nullptr, 0);
}

// The leading decimal digits of a text (0 without any).
long LeadingNumber(const char *text)
{
  long value = 0;
  // Once the value reaches 100000000 further digits are dropped, so the result fits a 32-bit long:
  // "12345678901" gives 123456789.
  for (const char *p = text; *p >= '0' && *p <= '9'; ++p)
    value = value < 100000000L ? value * 10 + (*p - '0') : value;
  return value;
}

}  // namespace

IMPLEMENT_DYNCREATE(CPropEncryption, CPropPage)

CPropEncryption::CPropEncryption() : CPropPage(IDD_PROP_ENCRYPTION, nullptr) {}

void CPropEncryption::ReadLimits()
{
  CNxObjectStore *store = GetObjectStore();
  // Any missing link in this chain leaves the limits empty and the version "", which matches
  // neither product name tested below.
  NxSet *methods = store ? store->GetEncryptionMethods() : nullptr;
  NxSet *ike = methods ? methods->Find(NxAtom("isakmp_encryption")) : nullptr;
  NxSet *skip = methods ? methods->Find(NxAtom("skip_encryption")) : nullptr;
  m_ikeMin = Limit(ike, "isakmp_reneg_isakmp_min");
  m_ikeMax = Limit(ike, "isakmp_reneg_isakmp_max");
  m_ipsecMin = Limit(ike, "isakmp_reneg_ipsec_min");
  m_ipsecMax = Limit(ike, "isakmp_reneg_ipsec_max");
  m_skipMin = Limit(skip, "skip_reneg_min");
  m_version = methods ? GetAttrString(methods, NxAtom("version")) : "";
}

BOOL CPropEncryption::OnInitDialog()
{
  // This must precede the base class call at the end, which fills the page as in MFC and so
  // reaches Exchange with these members in use.
  ReadLimits();
  // The VPN product keeps SKIP keys at least as long as its minimum.
  if (m_version == "VPN" && m_skipMin && set) {
    // An absent key counts as 1, so it is raised too whenever the minimum is above 1, and
    // WriteDefaults then finds it present. A stored 0 is left alone.
    const char *stored = GetAttrString(set, NxAtom("skipmaxtime"));
    // Typed in decimal: "070" is seventy seconds.
    long time = HasAttr(set, NxAtom("skipmaxtime")) ? std::strtol(stored, nullptr, 10) : 1;
    if (time != 0 && time < *m_skipMin)
      SetAttrString(set, NxAtom("skipmaxtime"), kSkipTimeFloor);
  }
  return CPropPage::OnInitDialog();
}

void CPropEncryption::WriteDefaults()
{
  // Only absent keys are filled; a key that is present keeps its value.
  auto fill = [&](const char *key, const CString &value) {
    if (!HasAttr(set, NxAtom(key)))
      SetAttrString(set, NxAtom(key), value);
  };
  // Dereferences the limit, so callers must first test that it is there.
  auto number = [](const std::optional<long> &v) {
    CString text;
    text.Format("%ld", *v);
    return text;
  };
  if (m_ipsecMin)
    fill("isakmpphase2reneg", number(m_ipsecMin));
  if (m_ikeMin)
    fill("isakmpphase1reneg", number(m_ikeMin));
  // Both SPI texts are hexadecimal and equal the ends of the range, 0x100 and 0xFFFF.
  fill("IPSEC_SPI_alloc_min", "100");
  fill("IPSEC_SPI_alloc_max", "ffff");
  fill("exportableskip", "false");
  if (m_skipMin) {
    fill("skipmaxtime", number(m_skipMin));
    // The full product refuses a byte limit below its floor: the default
    // does not start below it.
    std::optional<long> bytes = m_skipMin;
    // With a SKIP minimum of 600, the byte default is 10000 on this version and 600 on others; a
    // minimum of 0 stays 0.
    if (m_version == "VPN+DES" && *bytes != 0 && *bytes < kSkipBytesMinimum)
      bytes = kSkipBytesMinimum;
    fill("skipmaxbytes", number(bytes));
  }
  fill("allow_clear_gettopo", "true");
}

void CPropEncryption::FailWith(CDataExchange *dx, int field, UINT message, long first, long second)
{
  CString format, text;
  AfxLoadString(message, format);
  text.Format(format.GetString(), int(first), int(second));
  dx->PrepareEditCtrl(field);
  AfxMessageBox(text, MB_OK);
  dx->Fail();
}

void CPropEncryption::Exchange(CNxDataExchange &x)
{
  CDataExchange *dx = x.dx;
  const bool full = m_version == "VPN+DES";
  if (!dx->m_bSaveAndValidate) {
    WriteDefaults();
    if (!full)
      for (int id : {IDC_ENC_EXPORTABLE, IDC_ENC_SKIP_BYTES, IDC_ENC_SKIP_BYTES_OR, IDC_ENC_SKIP_BYTES_LABEL,
                     IDC_ENC_SKIP_BYTES_UNIT, IDC_ENC_SPI_FROM, IDC_ENC_SPI_TO, IDC_ENC_SPI_GROUP, IDC_ENC_SPI_LABEL,
                     IDC_ENC_SPI_FROM_LABEL, IDC_ENC_SPI_TO_LABEL})
        ShowControl(id, false);
  }
  x.DDX_Text(IDC_ENC_IPSEC_RENEG, "isakmpphase2reneg", NXX_NUMBER);
  x.DDX_Text(IDC_ENC_IKE_RENEG, "isakmpphase1reneg", NXX_NUMBER);
  x.DDX_Text(IDC_ENC_SPI_FROM, "IPSEC_SPI_alloc_min", NXX_HEX_SPI);
  x.DDV_NumberRange(IDC_ENC_SPI_FROM, kSpiLowest, kSpiHighest, NXX_HEX_SPI);
  // The lower SPI typed becomes the floor of the upper one: with "200" in the first field, the
  // second must lie in 0x200..0xFFFF.
  long from = 0;
  if (dx->m_bSaveAndValidate) {
    CString text;
    GetDlgItemText(IDC_ENC_SPI_FROM, text);
    from = text.IsEmpty() ? 0 : x.ParseHex(text);
  }
  x.DDX_Text(IDC_ENC_SPI_TO, "IPSEC_SPI_alloc_max", NXX_HEX_SPI);
  x.DDV_NumberRange(IDC_ENC_SPI_TO, int(from), kSpiHighest, NXX_HEX_SPI);
  x.DDX_CheckBool(IDC_ENC_EXPORTABLE, "exportableskip");
  x.DDX_Text(IDC_ENC_SKIP_TIME, "skipmaxtime", NXX_NUMBER);
  x.DDX_Text(IDC_ENC_SKIP_BYTES, "skipmaxbytes", NXX_NUMBER);
  if (!dx->m_bSaveAndValidate)
    return;

  auto field = [&](int id) {
    CString text;
    GetDlgItemText(id, text);
    return LeadingNumber(text);
  };
  long time = field(IDC_ENC_SKIP_TIME);
  // Zero, which is also what an empty field reads as, is exempt from the SKIP time and byte
  // minimums.
  if (m_skipMin && time != 0 && time < *m_skipMin)
    FailWith(dx, IDC_ENC_SKIP_TIME, IDS_VALUE_AT_LEAST, *m_skipMin);
  long bytes = field(IDC_ENC_SKIP_BYTES);
  if (full && bytes != 0 && bytes < kSkipBytesMinimum)
    FailWith(dx, IDC_ENC_SKIP_BYTES, IDS_VALUE_AT_LEAST, kSkipBytesMinimum);
  // A period is checked against its limits only when both are given.
  long ipsec = field(IDC_ENC_IPSEC_RENEG);
  // Zero has no exemption here: with limits 60 and 3600, an empty field reads as 0 and fails.
  if (m_ipsecMin && m_ipsecMax && (ipsec < *m_ipsecMin || ipsec > *m_ipsecMax))
    FailWith(dx, IDC_ENC_IPSEC_RENEG, IDS_VALUE_BETWEEN, *m_ipsecMin, *m_ipsecMax);
  long ike = field(IDC_ENC_IKE_RENEG);
  if (m_ikeMin && m_ikeMax && (ike < *m_ikeMin || ike > *m_ikeMax))
    FailWith(dx, IDC_ENC_IKE_RENEG, IDS_VALUE_BETWEEN, *m_ikeMin, *m_ikeMax);
}
