#include "auditra/valueobjs.h"

#include <strings.h>

#include <string>

#include "common/nxdraw.h"
#include "common/res/nxpicturekit.h"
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
  }                                                             \
  void cls::Draw(CDC *dc, const RECT *rect, DWORD flags, int)   \
  {                                                             \
    AuditraDrawValue(this, GetBitmap(NxDrawIsPrinting(dc)), dc, rect, flags | ModifierFlags(false)); \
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

// The colour that every value picture has around its symbol and nowhere else.
constexpr COLORREF kPictureKey = RGB(0, 255, 0);

void AuditraDrawValue(CNxObject *value, CBitmap *symbol, CDC *dc, const RECT *rect, DWORD flags)
{
  COLORREF colour = value->GetColor();
  if (!symbol) {
    flags |= NXDRAW_NO_SYMBOL;
  } else if (!NxDrawIsPrinting(dc)) {
    // The list's own background (or highlight) shows around the symbol.
    flags |= NXDRAW_TRANSPARENT;
    colour = kPictureKey;
  }
  NxDrawItem(dc, rect, colour, symbol, value->GetName(), flags, nullptr, 8, 0);
}

// ---------------------------------------------------------------- pictures

namespace {

// The grid draws a value's symbol with lime (RGB 0, 255, 0, the cells'
// symbol colour) as its transparent colour. So every symbol is drawn on
// lime and uses it nowhere else: the cell shows through around the symbol,
// whatever the row's colour, and the symbol's own colours and white marks
// stay as drawn.
constexpr char kKey = 'a';

// The log type: a page with its lines, edged so that it reads on a white row.
std::string LogPage()
{
  NxPictureCanvas c(16, 16, kKey);
  c.Rect(3, 1, 13, 15, 'f');
  c.Frame(3, 1, 13, 15, 1, '4');
  c.Line(5, 5, 11, 5, 1.2, '4');
  c.Line(5, 8, 11, 8, 1.2, '4');
  c.Line(5, 11, 9, 11, 1.2, '4');
  return c.Pixels();
}

struct Picture {
  const char *name;
  const char *kitName;       // the shared picture of the value, as the selection dialogs show it; or null
  char body;                 // otherwise a badge of this colour (one of the 16 standard colours, never lime)
  std::string (*draw)() = nullptr;  // or a picture of its own
};

// Names as the selection files give them (any case finds them).
const Picture kPictures[] = {
    {"symbol_accept", "icon_accept", 0},   {"symbol_account", "icon_account", 0}, {"symbol_alert", "icon_alert", 0},
    {"symbol_authcrypt", nullptr, 'd'},    {"symbol_authorize", nullptr, '2'},    {"symbol_control", nullptr, '8'},
    {"symbol_deauthorize", nullptr, '5'},  {"symbol_decrypt", nullptr, '6'},      {"symbol_drop", "icon_drop", 0},
    {"symbol_encrypt", "icon_encr", 0},    {"symbol_firewall", nullptr, '1'},     {"symbol_quaydam", nullptr, '3'},
    {"symbol_if_in", nullptr, 'b'},        {"symbol_if_out", nullptr, 'd'},       {"symbol_keyinstall", nullptr, 'e'},
    {"symbol_log", nullptr, 0, LogPage},   {"symbol_reject", "icon_reject", 0},
};

std::string Draw(const Picture &p)
{
  if (p.draw)
    return p.draw();
  if (p.kitName) {
    std::string px = NxDrawKitPicture(p.kitName, 16, 16, kKey);
    if (!px.empty())
      return px;
  }
  NxPictureCanvas c(16, 16, kKey);
  c.Badge(p.body ? p.body : '7', '4');
  return c.Pixels();
}

}  // namespace

void AuditraInstallValuePictures()
{
  constexpr size_t n = sizeof kPictures / sizeof kPictures[0];
  static std::string pixels[n];
  static std::string mono[n];
  static std::string monoNames[n];
  static NxBitmapResource table[2 * n];
  static bool made = false;
  if (!made) {
    for (size_t i = 0; i < n; ++i) {
      pixels[i] = Draw(kPictures[i]);
      // On paper the symbol is a black line drawing, as the text is black.
      mono[i] = NxKitOutlineForm(pixels[i], 16, 16, kKey);
      monoNames[i] = std::string(kPictures[i].name) + "_mono";
      table[2 * i] = NxBitmapResource{kPictures[i].name, 16, 16, 4, pixels[i].c_str(), nullptr};
      table[2 * i + 1] = NxBitmapResource{monoNames[i].c_str(), 16, 16, 1, mono[i].c_str(), nullptr};
    }
    made = true;
  }
  NxAddBitmapTable(table, 2 * n);
  // The "empty" value's symbol: nothing to see, the cell shows through (no one-bit form).
  static const std::string blank(16 * 16, kKey);
  static const NxBitmapResource empty[] = {{"symbol_empty", 16, 16, 4, blank.c_str(), nullptr}};
  NxAddBitmapTable(empty, 1);
}
