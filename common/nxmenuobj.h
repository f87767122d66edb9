// The values of the rule cells' fixed menus: actions (accept, drop, encrypt,
// the authentication actions...), tracks (log, alert...) and install targets
// (Gateways, Targets...). The setup set describes each in its lists `actobj`,
// `trackobj` and `targobj`; the store makes one menu object per entry. A menu
// object shows its display name (string `text-rid`) and 32 x 32 icons named by
// the entry, or the small symbols in list mode (`get_symbol_for_list`).
#pragma once

#include "common/nxbaseobj.h"

class CNxMenuObj : public CNxObject {
  DECLARE_DYNCREATE(CNxMenuObj)
public:
  // The display name when there is one, else the set's name.
  const char *GetName() override;
  // The display name from the string table (`text-rid`).
  void OnLoaded() override;
  // None: a plain menu object has no picture and draws without a symbol.
  CBitmap *GetBitmap(int printing) override;
  // 2, nothing shown.
  int Edit() override;
  void Draw(CDC *dc, const RECT *rect, DWORD flags, int ignored) override;

  // Loads a class's bitmaps from the entry's `icon-name` and `mono-icon-name`
  // (a '-' stands for '_'), falling back to icon_user / symbol_user; does
  // nothing once colourIcon holds a bitmap, so the first entry of a class
  // decides. defaultBitmap is left alone.
  virtual void LoadIcons(CBitmap *colourIcon, CBitmap *monoIcon, CBitmap *defaultBitmap, CBitmap *colourSymbol,
                         CBitmap *monoSymbol);
  // The symbols when `get_symbol_for_list` is exactly "true", else the icons;
  // the one-bit form when mono (printing).
  virtual CBitmap *GetStateBitmap(int mono, CBitmap *colourIcon, CBitmap *monoIcon, CBitmap *colourSymbol,
                                  CBitmap *monoSymbol);
  // The class's default bitmap; the base has none.
  virtual CBitmap *GetDefaultBitmap();

  const char *GetDisplayName() const { return m_displayName; }

protected:
  CString m_displayName;
};

// Frees the icons and symbols that every menu-object class shares (loaded by
// the class's first object and kept); the next object of a class loads them
// anew from its own entry. Tests call it so that none depends on which
// objects an earlier one made.
void NxMenuObjFreeIcons();

// The subclasses: five bitmaps per class (colour and mono icon, default,
// colour and mono symbol), shared by its objects and kept until exit.
#define NX_MENU_CLASS(cls)                                                                        \
  class cls : public CNxMenuObj {                                                                 \
    DECLARE_DYNCREATE(cls)                                                                        \
  public:                                                                                         \
    void OnLoaded() override;                                                                    \
    CBitmap *GetBitmap(int printing) override;                                                   \
    int Edit() override;                                                                         \
    CBitmap *GetDefaultBitmap() override;                                                        \
  };

// Actions; the first five have properties and are copied per rule cell.
NX_MENU_CLASS(CNxUserEncryptMenuObj)
NX_MENU_CLASS(CNxEncryptMenuObj)
NX_MENU_CLASS(CNxUserAuthMenuObj)
NX_MENU_CLASS(CNxClientAuthMenuObj)
NX_MENU_CLASS(CNxSessionAuthMenuObj)
NX_MENU_CLASS(CNxAcceptMenuObj)
NX_MENU_CLASS(CNxDropMenuObj)
NX_MENU_CLASS(CNxRejectMenuObj)
// Tracks.
NX_MENU_CLASS(CNxTrackShortMenuObj)
NX_MENU_CLASS(CNxTrackLongMenuObj)
NX_MENU_CLASS(CNxTrackAccountMenuObj)
NX_MENU_CLASS(CNxTrackAlertMenuObj)
NX_MENU_CLASS(CNxTrackMailMenuObj)
NX_MENU_CLASS(CNxTrackSnmpMenuObj)
NX_MENU_CLASS(CNxTrackUserMenuObj)
NX_MENU_CLASS(CNxTrackEmptyMenuObj)
// Install targets.
NX_MENU_CLASS(CNxTargetGatwaysMenuObj)
NX_MENU_CLASS(CNxTargetSrcMenuObj)
NX_MENU_CLASS(CNxTargetDstMenuObj)
NX_MENU_CLASS(CNxTargetRoutersMenuObj)
NX_MENU_CLASS(CNxTargetBlackboxMenuObj)
NX_MENU_CLASS(CNxTargetTargetsMenuObj)
#undef NX_MENU_CLASS
