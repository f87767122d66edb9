#include "common/nxencobj.h"

#include "common/nxclassdefs.h"

IMPLEMENT_DYNCREATE(CNxEncryptObj, CNxObject)

int CNxEncryptObj::Edit() { return NxShowNotEditable(); }

void CNxEncryptObj::Draw(CDC *dc, const RECT *rect, DWORD flags, int) {
  CNxSymbolInfo *scheme = GetSymbolInfo();
  if (!scheme) {
    NxDrawItem(dc, rect, GetColor(), nullptr, GetName(), flags | NXDRAW_NO_SYMBOL, &m_textExtent, 8, 0);
    return;
  }
  NxDrawItem(dc, rect, GetColor(), GetBitmap(NxDrawIsPrinting(dc)), scheme->GetTypeName(), flags, &m_textExtent, 8,
             0);
}

// Each class keeps its own symbol record (with the scheme's text) even where
// the bitmap is the same.
#define NX_ENC_IMPL(cls, base, text, bitmapName)                                                  \
  IMPLEMENT_DYNCREATE(cls, base)                                                                  \
  NX_CLASS_SYMBOL(cls, text, bitmapName)

NX_ENC_IMPL(CNxEncryptNXZMenuObj, CNxEncryptObj, "NXZ", "symbol_encrypt_nxz")
NX_EDIT_OR_BASE(CNxEncryptNXZMenuObj, CNxEncryptObj)
NX_ENC_IMPL(CNxEncryptSKIPMenuObj, CNxEncryptObj, "SKIP", "symbol_encrypt_skip")
NX_EDIT_OR_BASE(CNxEncryptSKIPMenuObj, CNxEncryptObj)
NX_ENC_IMPL(CNxEncryptManualIPSECMenuObj, CNxEncryptObj, "Manual IPSEC", "symbol_encrypt_man_ipsec")
NX_EDIT_OR_BASE(CNxEncryptManualIPSECMenuObj, CNxEncryptObj)
NX_ENC_IMPL(CNxEncryptISAKMPMenuObj, CNxEncryptObj, "IKE", "symbol_encrypt_ike")
NX_EDIT_OR_BASE(CNxEncryptISAKMPMenuObj, CNxEncryptObj)

IMPLEMENT_DYNCREATE(CNxEncryptMachineObj, CNxEncryptObj)
CNxEncryptMachineObj::~CNxEncryptMachineObj() { m_objects.RemoveAll(); }

NX_ENC_IMPL(CNxEncryptNXZMachineObj, CNxEncryptMachineObj, "NXZ", "symbol_encrypt_nxz")
NX_EDIT_OR_BASE(CNxEncryptNXZMachineObj, CNxEncryptMachineObj)
NX_ENC_IMPL(CNxEncryptSKIPMachineObj, CNxEncryptMachineObj, "SKIP", "symbol_encrypt_skip")
NX_EDIT_OR_BASE(CNxEncryptSKIPMachineObj, CNxEncryptMachineObj)
NX_ENC_IMPL(CNxEncryptManualIPSECMachineObj, CNxEncryptMachineObj, "Manual IPSEC", "symbol_encrypt_man_ipsec")
int CNxEncryptManualIPSECMachineObj::Edit() {
  AfxMessageBox(121, MB_OK);
  return 2;
}

NX_ENC_IMPL(CNxEncryptISAKMPMachineObj, CNxEncryptMachineObj, "IKE", "symbol_encrypt_ike")
int CNxEncryptISAKMPMachineObj::Edit() { return 2; }
int CNxEncryptISAKMPMachineObj::EditIke(CNxObject *object) {
  m_ikeObject = object;
  int result = NxRunObjectEditor(this);
  m_ikeObject = nullptr;
  return result;
}
int CNxEncryptISAKMPMachineObj::EditForHost(CNxObjectCategory *certificates) {
  m_hostCertificates = certificates;
  int result = NxRunObjectEditor(this);
  m_hostCertificates = nullptr;
  return result;
}

IMPLEMENT_DYNCREATE(CNxEncryptClientObj, CNxEncryptObj)

NX_ENC_IMPL(CNxEncryptNXZClientObj, CNxEncryptClientObj, "NXZ", "symbol_encrypt_nxz")
NX_EDIT_OR_BASE(CNxEncryptNXZClientObj, CNxEncryptClientObj)
NX_ENC_IMPL(CNxEncryptISAKMPClientObj, CNxEncryptClientObj, "IKE", "symbol_encrypt_ike")
NX_EDIT_OR_BASE(CNxEncryptISAKMPClientObj, CNxEncryptClientObj)

NX_ENC_IMPL(CNxEncMethodObj, CNxNetObj, "NXZ", "symbol_enc_method")
int CNxEncMethodObj::Edit() { return 2; }
