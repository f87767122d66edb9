/*
 * Gives menu values such as actions, tracks and targets their names, pictures and editing
 * behaviour. Each concrete class has one static array of five bitmaps shared by its objects:
 * OnLoaded takes the display name from the set, has LoadIcons fill the array if it is still empty,
 * and adds the class's flags. Drawing then asks the virtual GetBitmap, which picks a slot through
 * GetStateBitmap. The arrays register themselves during static initialisation so that
 * NxMenuObjFreeIcons can empty them together. The Encrypt action also swaps its set for another
 * one while loading.
 */
#include "common/nxmenuobj.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/nxclassdefs.h"
#include "common/nxobjcategory.h"

IMPLEMENT_DYNCREATE(CNxMenuObj, CNxObject)

namespace {

CString Underscored(const char *name) {
  CString out(name ? name : "");
  out.Replace("-", "_");
  return out;
}

BOOL LoadOr(CBitmap *bitmap, const char *name, const char *fallback) {
  return bitmap->LoadBitmap(name) || bitmap->LoadBitmap(fallback);
}

// Every class's five shared bitmaps, so that they can be freed together.
std::vector<CBitmap *> &SharedIconSets() {
  static std::vector<CBitmap *> sets;
  return sets;
}

// The picture each kind of value stands for, for a value whose set names none.
const char *KindIcon(const char *className) {
  // The lookup compares these names with the runtime class name, so each must be spelled exactly
  // as its class, CNxTargetGatwaysMenuObj included; a class without a row gets an empty name.
  static const struct {
    const char *cls, *icon;
  } kIcons[] = {
      {"CNxAcceptMenuObj", "icon_accept"},         {"CNxDropMenuObj", "icon_drop"},
      {"CNxRejectMenuObj", "icon_reject"},         {"CNxEncryptMenuObj", "icon_encr"},
      {"CNxUserEncryptMenuObj", "icon_encr"},      {"CNxUserAuthMenuObj", "icon_uauth"},
      {"CNxClientAuthMenuObj", "icon_cauth"},      {"CNxSessionAuthMenuObj", "icon_sauth"},
      {"CNxTrackShortMenuObj", "icon_log_short"},  {"CNxTrackLongMenuObj", "icon_log_long"},
      {"CNxTrackAccountMenuObj", "icon_account"},  {"CNxTrackAlertMenuObj", "icon_alert"},
      {"CNxTrackMailMenuObj", "icon_mail"},        {"CNxTrackSnmpMenuObj", "icon_snmp_trap"},
      {"CNxTrackUserMenuObj", "icon_user"},        {"CNxTrackEmptyMenuObj", "icon_empty"},
      {"CNxTargetGatwaysMenuObj", "icon_gateways"}, {"CNxTargetSrcMenuObj", "icon_source"},
      {"CNxTargetDstMenuObj", "icon_dst"},         {"CNxTargetRoutersMenuObj", "icon_router"},
      {"CNxTargetBlackboxMenuObj", "icon_bb"},     {"CNxTargetTargetsMenuObj", "icon_targets"},
  };
  for (const auto &k : kIcons)
    if (className && !strcmp(className, k.cls)) return k.icon;
  return "";
}

struct SharedIconSet {
  // The raw pointer stays in the list for good: bitmaps must be the start of a static array of
  // five, the number NxMenuObjFreeIcons walks.
  explicit SharedIconSet(CBitmap *bitmaps) { SharedIconSets().push_back(bitmaps); }
};

}  // namespace

const char *CNxMenuObj::GetName() { return m_displayName.IsEmpty() ? CNxObject::GetName() : m_displayName.GetString(); }

void CNxMenuObj::OnLoaded() {
  static const NxAtom textRid("text-rid");
  // The attribute holds the string resource's number as decimal text; without it m_displayName
  // stays as it was, and while that is empty GetName uses the base class's answer.
  if (m_set && HasAttr(m_set, textRid)) m_displayName.LoadString(UINT(atoi(GetAttrString(m_set, textRid))));
  ClearTextExtent();
}

CBitmap *CNxMenuObj::GetBitmap(int) { return nullptr; }

int CNxMenuObj::Edit() { return 2; }

void CNxMenuObj::Draw(CDC *dc, const RECT *rect, DWORD flags, int ignored) {
  // A value without a loaded picture is drawn with the no-symbol flag. Printing makes GetBitmap
  // choose a mono picture, so on paper that one decides.
  if (!GetBitmap(NxDrawIsPrinting(dc))) flags |= NXDRAW_NO_SYMBOL;
  CNxObject::Draw(dc, rect, flags, ignored);
}

void CNxMenuObj::LoadIcons(CBitmap *colourIcon, CBitmap *monoIcon, CBitmap *, CBitmap *colourSymbol,
                           CBitmap *monoSymbol) {
  // The colour icon's handle marks the whole array as loaded, so the first object of a class
  // chooses the pictures for the later ones, whose own icon-name is not read. After
  // NxMenuObjFreeIcons the handle is gone and the next object loaded fills the array again.
  if (colourIcon->GetSafeHandle()) return;
  static const NxAtom iconKey("icon-name"), monoKey("mono-icon-name");
  // A value whose set names no picture shows the one of its kind.
  CString name = Underscored(m_set && HasAttr(m_set, iconKey) ? GetAttrString(m_set, iconKey)
                                                     : KindIcon(GetRuntimeClass()->m_lpszClassName));
  CString iconName = name;
  if (!colourIcon->LoadBitmap(name)) {
    iconName = "icon_user";
    colourIcon->LoadBitmap(iconName);
  }

  CString symbolName;
  // The five characters of "icon_" are swapped for "symbol_": "icon-drop" in the set becomes
  // "icon_drop" and then "symbol_drop". Another kind of name leaves symbolName empty, with
  // symbol_user as the fallback.
  if (!strncmp(name, "icon_", 5)) symbolName = Underscored(CString("symbol_") + (name.GetString() + 5));
  LoadOr(colourSymbol, symbolName, "symbol_user");

  // With no mono-icon-name the name is built from iconName, the picture settled on above:
  // "icon_drop" gives "icon_drop_mono", and if that is missing the colour picture stands in.
  CString monoName = Underscored(HasAttr(m_set, monoKey) ? GetAttrString(m_set, monoKey) : (iconName + "_mono").GetString());
  LoadOr(monoIcon, monoName, iconName);
  LoadOr(monoSymbol, symbolName + "_mono", "symbol_user");
}

CBitmap *CNxMenuObj::GetStateBitmap(int mono, CBitmap *colourIcon, CBitmap *monoIcon, CBitmap *colourSymbol,
                                    CBitmap *monoSymbol) {
  static const NxAtom listKey("get_symbol_for_list");
  // The choice is made from the object's own set, though the bitmaps belong to the class: one
  // value can show its symbol while another of the same class shows its icon.
  CBitmap *chosen = AttrEquals(m_set, listKey, "true") ? (mono ? monoSymbol : colourSymbol)
                                                       : (mono ? monoIcon : colourIcon);
  return chosen->GetSafeHandle() ? chosen : nullptr;
}

CBitmap *CNxMenuObj::GetDefaultBitmap() { return nullptr; }

void NxMenuObjFreeIcons() {
  // Only the handles go; the CBitmap objects are static and stay in the list, so a later load can
  // fill them again.
  for (CBitmap *set : SharedIconSets())
    for (int i = 0; i < 5; ++i) set[i].DeleteObject();
}

// ------------------------------------------------------------ subclasses

// Bitmaps: 0 colour icon, 1 mono icon, 2 default, 3 colour symbol, 4 mono symbol.
#define NX_MENU_IMPL(cls, objectFlags)                                                            \
  IMPLEMENT_DYNCREATE(cls, CNxMenuObj)                                                            \
  static CBitmap g_bitmaps##cls[5];                                                               \
  static SharedIconSet g_iconSet##cls(g_bitmaps##cls);                                            \
  void cls::OnLoaded() {                                                                          \
    CNxMenuObj::OnLoaded();                                                                       \
    CBitmap *b = g_bitmaps##cls;                                                                  \
    LoadIcons(&b[0], &b[1], &b[2], &b[3], &b[4]);                                                 \
    m_flags |= (objectFlags);                                                                     \
  }                                                                                               \
  CBitmap *cls::GetBitmap(int printing) {                                                         \
    CBitmap *b = g_bitmaps##cls;                                                                  \
    return GetStateBitmap(printing, &b[0], &b[1], &b[3], &b[4]);                                  \
  }                                                                                               \
  CBitmap *cls::GetDefaultBitmap() { return &g_bitmaps##cls[2]; }

// The values with properties open the program's editor of their class.
#define NX_MENU_EDITED(cls) \
  int cls::Edit() { return NxRunObjectEditor(this); }
#define NX_MENU_PLAIN(cls) \
  int cls::Edit() { return 2; }

// The flags and the Edit macro go together: a class with NXOBJ_HAS_PROPERTIES takes
// NX_MENU_EDITED, a class with 0 takes NX_MENU_PLAIN.
NX_MENU_IMPL(CNxUserEncryptMenuObj, NXOBJ_HAS_PROPERTIES | NXOBJ_COPY_ON_CLONE)
NX_MENU_EDITED(CNxUserEncryptMenuObj)
NX_MENU_IMPL(CNxUserAuthMenuObj, NXOBJ_HAS_PROPERTIES | NXOBJ_COPY_ON_CLONE | NXOBJ_ENCRYPTABLE)
NX_MENU_EDITED(CNxUserAuthMenuObj)
NX_MENU_IMPL(CNxClientAuthMenuObj, NXOBJ_HAS_PROPERTIES | NXOBJ_COPY_ON_CLONE | NXOBJ_ENCRYPTABLE)
NX_MENU_EDITED(CNxClientAuthMenuObj)
NX_MENU_IMPL(CNxSessionAuthMenuObj, NXOBJ_HAS_PROPERTIES | NXOBJ_COPY_ON_CLONE | NXOBJ_ENCRYPTABLE)
NX_MENU_EDITED(CNxSessionAuthMenuObj)

NX_MENU_IMPL(CNxAcceptMenuObj, 0)
NX_MENU_PLAIN(CNxAcceptMenuObj)
NX_MENU_IMPL(CNxDropMenuObj, 0)
NX_MENU_PLAIN(CNxDropMenuObj)
NX_MENU_IMPL(CNxRejectMenuObj, 0)
NX_MENU_PLAIN(CNxRejectMenuObj)
NX_MENU_IMPL(CNxTrackShortMenuObj, 0)
NX_MENU_PLAIN(CNxTrackShortMenuObj)
NX_MENU_IMPL(CNxTrackLongMenuObj, 0)
NX_MENU_PLAIN(CNxTrackLongMenuObj)
NX_MENU_IMPL(CNxTrackAccountMenuObj, 0)
NX_MENU_PLAIN(CNxTrackAccountMenuObj)
NX_MENU_IMPL(CNxTrackAlertMenuObj, 0)
NX_MENU_PLAIN(CNxTrackAlertMenuObj)
NX_MENU_IMPL(CNxTrackMailMenuObj, 0)
NX_MENU_PLAIN(CNxTrackMailMenuObj)
NX_MENU_IMPL(CNxTrackSnmpMenuObj, 0)
NX_MENU_PLAIN(CNxTrackSnmpMenuObj)
NX_MENU_IMPL(CNxTrackUserMenuObj, 0)
NX_MENU_PLAIN(CNxTrackUserMenuObj)
NX_MENU_IMPL(CNxTrackEmptyMenuObj, 0)
NX_MENU_PLAIN(CNxTrackEmptyMenuObj)
NX_MENU_IMPL(CNxTargetGatwaysMenuObj, 0)
NX_MENU_PLAIN(CNxTargetGatwaysMenuObj)
NX_MENU_IMPL(CNxTargetSrcMenuObj, 0)
NX_MENU_PLAIN(CNxTargetSrcMenuObj)
NX_MENU_IMPL(CNxTargetDstMenuObj, 0)
NX_MENU_PLAIN(CNxTargetDstMenuObj)
NX_MENU_IMPL(CNxTargetRoutersMenuObj, 0)
NX_MENU_PLAIN(CNxTargetRoutersMenuObj)
NX_MENU_IMPL(CNxTargetBlackboxMenuObj, 0)
NX_MENU_PLAIN(CNxTargetBlackboxMenuObj)
NX_MENU_IMPL(CNxTargetTargetsMenuObj, 0)
NX_MENU_PLAIN(CNxTargetTargetsMenuObj)

// The Encrypt action: the entry's "Default" element (the default encryption
// scheme, shared with the setup set) becomes the object's set, named
// "Encrypt". The test is on the entry's own name, so that a display name does
// not stop it (the encryption methods would then be lost at load).
IMPLEMENT_DYNCREATE(CNxEncryptMenuObj, CNxMenuObj)
static CBitmap g_bitmapsCNxEncryptMenuObj[5];
static SharedIconSet g_iconSetCNxEncryptMenuObj(g_bitmapsCNxEncryptMenuObj);
void CNxEncryptMenuObj::OnLoaded() {
  CNxMenuObj::OnLoaded();
  CBitmap *b = g_bitmapsCNxEncryptMenuObj;
  // The pictures are loaded while m_set is still the entry, so icon names come from it and not
  // from the scheme.
  LoadIcons(&b[0], &b[1], &b[2], &b[3], &b[4]);
  // After the swap the set is called "Encrypt", so this case-sensitive comparison stops a repeated
  // load here.
  if (!m_set || strcmp(m_set->Name().Text(), "encrypt") != 0) return;
  static const NxAtom inactiveKey("menu_inactive");
  // Read now because AttachSet replaces m_set, and the entry's mark has to be carried over to the
  // scheme.
  bool inactive = AttrEquals(m_set, inactiveKey, "true");
  NxSet *scheme = FindAttrValue(m_set, "", "Default");
  if (!scheme) return;
  CNxObjectCategory *category = m_category;
  // A category that already holds "Encrypt" keeps the object as it is rather
  // than leave it registered under no name.
  if (category) {
    // Checked before anything changes, so leaving here keeps both the scheme's name and the
    // object's registration untouched.
    CNxObject *holder = category->Lookup("Encrypt");
    if (holder && holder != this) return;
    // Removal needs the old name, so it must come before AttachSet changes what m_set->Name()
    // returns.
    category->Remove(this, m_set->Name().Text());
  }
  scheme->Rename(NxAtom("Encrypt"));
  AttachSet(scheme);  // takes its reference before the entry is let go
  if (inactive) SetAttrString(m_set, inactiveKey, "true");
  if (category) category->Add(this, "Encrypt");
  m_flags |= NXOBJ_HAS_PROPERTIES | NXOBJ_COPY_ON_CLONE;
}
CBitmap *CNxEncryptMenuObj::GetBitmap(int printing) {
  CBitmap *b = g_bitmapsCNxEncryptMenuObj;
  return GetStateBitmap(printing, &b[0], &b[1], &b[3], &b[4]);
}
CBitmap *CNxEncryptMenuObj::GetDefaultBitmap() { return &g_bitmapsCNxEncryptMenuObj[2]; }
NX_MENU_EDITED(CNxEncryptMenuObj)
