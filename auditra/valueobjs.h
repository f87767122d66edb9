// The log fields' enumerated values (record types, actions, protocols,
// interface directions, products): small menu objects made from the value
// sets of a selection file's columns. Each class owns four pictures shared by
// all of its objects (icon, one-bit icon, symbol, one-bit symbol), loaded by
// the first of its values that is loaded.
#pragma once

#include "common/nxmenuobj.h"

class NxSet;

// Draw shows the symbol as the grid does: the pictures' key colour (lime,
// which they use nowhere else) lets the row show through.
#define AUDITRA_VALUE_CLASS(cls)                                      \
  class cls : public CNxMenuObj {                                     \
    DECLARE_DYNCREATE(cls)                                            \
  public:                                                             \
    void OnLoaded() override;                                         \
    CBitmap *GetBitmap(int mono) override;                            \
    void Draw(CDC *dc, const RECT *rect, DWORD flags, int) override;  \
  };

AUDITRA_VALUE_CLASS(CAuditraOutboundMenuObj)
AUDITRA_VALUE_CLASS(CAuditraInboundMenuObj)
AUDITRA_VALUE_CLASS(CAuditraAlertMenuObj)
AUDITRA_VALUE_CLASS(CAuditraLogMenuObj)
AUDITRA_VALUE_CLASS(CAuditraSystemMenuObj)
AUDITRA_VALUE_CLASS(CAuditraAcceptMenuObj)
AUDITRA_VALUE_CLASS(CAuditraDropMenuObj)
AUDITRA_VALUE_CLASS(CAuditraRejectMenuObj)
AUDITRA_VALUE_CLASS(CAuditraEncryptMenuObj)
AUDITRA_VALUE_CLASS(CAuditraDecryptMenuObj)
AUDITRA_VALUE_CLASS(CAuditraKeyinstMenuObj)
AUDITRA_VALUE_CLASS(CAuditraAuthorizeMenuObj)
AUDITRA_VALUE_CLASS(CAuditraDeauthorizeMenuObj)
AUDITRA_VALUE_CLASS(CAuditraAuthcryptMenuObj)
AUDITRA_VALUE_CLASS(CAuditraTcpMenuObj)
AUDITRA_VALUE_CLASS(CAuditraUdpMenuObj)
AUDITRA_VALUE_CLASS(CAuditraIcmpMenuObj)
AUDITRA_VALUE_CLASS(CAuditraIgmpMenuObj)
AUDITRA_VALUE_CLASS(CAuditraGgpMenuObj)
AUDITRA_VALUE_CLASS(CAuditraPupMenuObj)
AUDITRA_VALUE_CLASS(CAuditraAccountMenuObj)
AUDITRA_VALUE_CLASS(CAuditraEmptyMenuObj)
AUDITRA_VALUE_CLASS(CAuditraFirewallMenuObj)
AUDITRA_VALUE_CLASS(CAuditraQuaydamMenuObj)
#undef AUDITRA_VALUE_CLASS

// A new value object for value (not yet given the set): the class of the
// value's `type`, else of the set's name (any case). A type outside the
// table gets a plain CNxMenuObj, so callers never see null.
CNxMenuObj *CreateValueObject(NxSet *value);
// The same, with the class key given for a set without a name (the key of
// its entry in the list).
CNxMenuObj *CreateValueObject(NxSet *value, const char *fallbackName);
// Makes the value object of value whole: its set (one more reference), no
// category, its load hook run.
CNxMenuObj *MakeValueObject(NxSet *value, const char *entryName);

// Draws a value as a list item (its symbol, a gap, its name): the colour
// symbol with the pictures' key colour transparent, the one-bit form on paper.
void AuditraDrawValue(CNxObject *value, CBitmap *symbol, CDC *dc, const RECT *rect, DWORD flags);

// The pictures of the values (our own drawings), installed with the program's resources.
void AuditraInstallValuePictures();
