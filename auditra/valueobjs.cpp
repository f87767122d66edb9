#include "auditra/valueobjs.h"

#include <strings.h>

#include <string>

#include "nxset/nxset.h"
#include "platform/qt/bitmaps.h"

// Bitmaps: 0 icon, 1 one-bit icon, 2 symbol, 3 one-bit symbol.
#define AUDITRA_VALUE_IMPL(cls)                                 \
  IMPLEMENT_DYNCREATE(cls, CNxMenuObj)                          \
  static CBitmap g_pictures##cls[4];                            \
  void cls::OnLoaded()                                          \
  {                                                             \
    CNxMenuObj::OnLoaded();                                     \
    CBitmap *b = g_pictures##cls;                               \
    LoadIcons(&b[0], &b[1], nullptr, &b[2], &b[3]);             \
  }                                                             \
  CBitmap *cls::GetBitmap(int mono)                             \
  {                                                             \
    CBitmap *b = g_pictures##cls;                               \
    return GetStateBitmap(mono, &b[0], &b[1], &b[2], &b[3]);    \
  }

AUDITRA_VALUE_IMPL(CAuditraOutboundMenuObj)
AUDITRA_VALUE_IMPL(CAuditraInboundMenuObj)
AUDITRA_VALUE_IMPL(CAuditraAlertMenuObj)
AUDITRA_VALUE_IMPL(CAuditraLogMenuObj)
AUDITRA_VALUE_IMPL(CAuditraSystemMenuObj)
AUDITRA_VALUE_IMPL(CAuditraAcceptMenuObj)
AUDITRA_VALUE_IMPL(CAuditraDropMenuObj)
AUDITRA_VALUE_IMPL(CAuditraRejectMenuObj)
AUDITRA_VALUE_IMPL(CAuditraEncryptMenuObj)
AUDITRA_VALUE_IMPL(CAuditraDecryptMenuObj)
AUDITRA_VALUE_IMPL(CAuditraKeyinstMenuObj)
AUDITRA_VALUE_IMPL(CAuditraAuthorizeMenuObj)
AUDITRA_VALUE_IMPL(CAuditraDeauthorizeMenuObj)
AUDITRA_VALUE_IMPL(CAuditraAuthcryptMenuObj)
AUDITRA_VALUE_IMPL(CAuditraTcpMenuObj)
AUDITRA_VALUE_IMPL(CAuditraUdpMenuObj)
AUDITRA_VALUE_IMPL(CAuditraIcmpMenuObj)
AUDITRA_VALUE_IMPL(CAuditraIgmpMenuObj)
AUDITRA_VALUE_IMPL(CAuditraGgpMenuObj)
AUDITRA_VALUE_IMPL(CAuditraPupMenuObj)
AUDITRA_VALUE_IMPL(CAuditraAccountMenuObj)
AUDITRA_VALUE_IMPL(CAuditraEmptyMenuObj)
AUDITRA_VALUE_IMPL(CAuditraFirewallMenuObj)
AUDITRA_VALUE_IMPL(CAuditraQuaydamMenuObj)

namespace {

struct ValueClass {
  const char *key;
  CNxMenuObj *(*make)();
};

template <class T> CNxMenuObj *Make() { return new T; }

// Searched in this order; the first key equal to the type (any case) wins.
const ValueClass kValueClasses[] = {
    {"outbound", Make<CAuditraOutboundMenuObj>},   {"inbound", Make<CAuditraInboundMenuObj>},
    {"alert", Make<CAuditraAlertMenuObj>},         {"log", Make<CAuditraLogMenuObj>},
    {"system", Make<CAuditraSystemMenuObj>},       {"accept", Make<CAuditraAcceptMenuObj>},
    {"drop", Make<CAuditraDropMenuObj>},           {"reject", Make<CAuditraRejectMenuObj>},
    {"encrypt", Make<CAuditraEncryptMenuObj>},     {"decrypt", Make<CAuditraDecryptMenuObj>},
    {"keyinst", Make<CAuditraKeyinstMenuObj>},     {"authorize", Make<CAuditraAuthorizeMenuObj>},
    {"deauthorize", Make<CAuditraDeauthorizeMenuObj>}, {"authcrypt", Make<CAuditraAuthcryptMenuObj>},
    {"tcp", Make<CAuditraTcpMenuObj>},             {"udp", Make<CAuditraUdpMenuObj>},
    {"icmp", Make<CAuditraIcmpMenuObj>},           {"igmp", Make<CAuditraIgmpMenuObj>},
    {"ggp", Make<CAuditraGgpMenuObj>},             {"pup", Make<CAuditraPupMenuObj>},
    {"account", Make<CAuditraAccountMenuObj>},     {"empty", Make<CAuditraEmptyMenuObj>},
    {"nx", Make<CAuditraFirewallMenuObj>},         {"qd", Make<CAuditraQuaydamMenuObj>},
};

}  // namespace

CNxMenuObj *CreateValueObject(NxSet *value) { return CreateValueObject(value, nullptr); }

CNxMenuObj *CreateValueObject(NxSet *value, const char *fallbackName)
{
  const char *type = nullptr;
  if (value) {
    if (NxSet *t = value->Find(NxAtom("type")))
      type = t->Name().Text();
    else if (*value->Name().Text())
      type = value->Name().Text();
  }
  if (!type)
    type = fallbackName;
  if (type)
    for (const ValueClass &c : kValueClasses)
      if (strcasecmp(c.key, type) == 0)
        return c.make();
  return new CNxMenuObj;
}

CNxMenuObj *MakeValueObject(NxSet *value, const char *entryName)
{
  CNxMenuObj *object = CreateValueObject(value, entryName);
  object->AttachSet(value);
  object->SetCategory(nullptr);
  object->OnLoaded();
  return object;
}

// ---------------------------------------------------------------- pictures

namespace {

// A 16 x 16 symbol or 32 x 32 icon: a disc of one colour with a darker rim
// on silver ('7'), the transparent colour of the cells.
std::string Disc(int size, char fill)
{
  std::string px(size_t(size * size), '7');
  double c = (size - 1) / 2.0, r = size * 0.42;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double d = (x - c) * (x - c) + (y - c) * (y - c);
      if (d <= r * r)
        px[size_t(y * size + x)] = d >= (r - 1.5) * (r - 1.5) ? '0' : fill;
    }
  return px;
}

// The one-bit form of a disc for printing: its rim in black on white, the
// silver around it white too (printed as it is, the silver would go black
// and the symbol print as a solid square).
std::string Ring(int size)
{
  std::string px(size_t(size * size), '.');
  double c = (size - 1) / 2.0, r = size * 0.42;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double d = (x - c) * (x - c) + (y - c) * (y - c);
      if (d <= r * r && d >= (r - 1.5) * (r - 1.5))
        px[size_t(y * size + x)] = '#';
    }
  return px;
}

struct Picture {
  const char *name;
  char fill;  // one of the 16 standard colours
};

// Names as the selection files give them (any case finds them).
const Picture kPictures[] = {
    {"symbol_accept", 'a'},     {"symbol_account", 'e'},   {"symbol_alert", 'c'},   {"symbol_authcrypt", 'd'},
    {"symbol_authorize", '2'},  {"symbol_control", '8'},   {"symbol_deauthorize", '5'},
    {"symbol_decrypt", '6'},    {"symbol_drop", '9'},      {"symbol_encrypt", '4'}, {"symbol_firewall", '1'},
    {"symbol_quaydam", '3'},    {"symbol_if_in", 'b'},     {"symbol_if_out", 'd'},  {"symbol_keyinstall", 'e'},
    {"symbol_log", 'f'},        {"symbol_reject", 'c'},
};

}  // namespace

void AuditraInstallValuePictures()
{
  constexpr size_t n = sizeof kPictures / sizeof kPictures[0];
  static std::string pixels[n];
  static const std::string ring = Ring(16);
  static std::string monoNames[n];
  static NxBitmapResource table[2 * n];
  static bool made = false;
  if (!made) {
    for (size_t i = 0; i < n; ++i) {
      pixels[i] = Disc(16, kPictures[i].fill);
      monoNames[i] = std::string(kPictures[i].name) + "_mono";
      table[2 * i] = NxBitmapResource{kPictures[i].name, 16, 16, 4, pixels[i].c_str(), nullptr};
      table[2 * i + 1] = NxBitmapResource{monoNames[i].c_str(), 16, 16, 1, ring.c_str(), nullptr};
    }
    made = true;
  }
  NxAddBitmapTable(table, 2 * n);
  // The "empty" value's symbol: nothing but the cell's silver (no one-bit form).
  static const std::string blank(16 * 16, '7');
  static const NxBitmapResource empty[] = {{"symbol_empty", 16, 16, 4, blank.c_str(), nullptr}};
  NxAddBitmapTable(empty, 1);
}
