#include "common/res/nxwizres.h"

#include <string>
#include <vector>

#include "common/res/nxpicturekit.h"
#include "platform/core/strtable.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

constexpr short kX = NX_WIZ_TEXT_X;
constexpr short kW = NX_WIZ_PAGE_W - NX_WIZ_TEXT_X - 6;

const NxDlgItem kGeneralItems[] = {
    // The picture stops short of the last row: the box's long text takes the
    // page's whole width.
    {261, NX_CTL_STATIC, "", SS_BITMAP, 0, 0, NX_WIZ_PICTURE_W, 96},
    {200, NX_CTL_STATIC, "General Explenation Here.", SS_LEFT, kX, 7, kW, 40},
    {201, NX_CTL_STATIC, "Enter here the object's name:", SS_LEFT, kX, 52, kW, 10},
    {1209, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kX, 64, 120, 12},
    {1001, NX_CTL_BUTTON, "I know all about the object and would rather edit the properties directly",
     BS_AUTOCHECKBOX | WS_TABSTOP, 6, 104, NX_WIZ_PAGE_W - 12, 12},
};

const NxDlgTemplate kTemplates[] = {
    {1418, "Defining the object 's properties", WS_CHILD, 0, 0, NX_WIZ_PAGE_W, NX_WIZ_PAGE_H,
     "MS Sans Serif", 8, kGeneralItems, sizeof kGeneralItems / sizeof kGeneralItems[0]},
};

const NxStringResource kStrings[] = {
    {61736, "Machine Wizard"},
};

// A picture: bands darkening towards the bottom with the kit's picture of
// the wizard's subject in the middle.
struct PictureDef {
  const char *name;
  const char *kit;
  const char *bands;
};
const PictureDef kPictureDefs[] = {
    {"PICTURE_GENERAL", "tool_properties", "ffe6"},  {"PICTURE_MACHWIZ", "tool_servers", "fe76"},
    {"PICTURE_GWWIZ", "icon_gateways", "fe74"},      {"PICTURE_NETWIZ", "tool_netobj", "fea2"},
    {"PICTURE_ADTR", "icon_router", "fb73"},         {"PICTURE_SGROUP", "tool_services", "fe75"},
};
constexpr int kPictureW = 96, kPictureH = 190, kKitSize = 64;

std::vector<std::string> &Pixels()
{
  static std::vector<std::string> pixels;
  return pixels;
}

void AddPictures()
{
  static std::vector<NxBitmapResource> table;
  if (!table.empty()) {
    NxAddBitmapTable(table.data(), table.size());
    return;
  }
  for (const PictureDef &def : kPictureDefs) {
    std::string px(size_t(kPictureW * kPictureH), '.');
    int count = int(std::char_traits<char>::length(def.bands));
    for (int y = 0; y < kPictureH; ++y)
      for (int x = 0; x < kPictureW; ++x)
        px[size_t(y * kPictureW + x)] = def.bands[y * count / kPictureH];
    std::string kit = NxDrawKitPicture(def.kit, kKitSize, kKitSize, 'f');
    int left = (kPictureW - kKitSize) / 2, top = (kPictureH - kKitSize) / 3;
    for (int y = 0; y < kKitSize && !kit.empty(); ++y)
      for (int x = 0; x < kKitSize; ++x)
        px[size_t((top + y) * kPictureW + left + x)] = kit[size_t(y * kKitSize + x)];
    Pixels().push_back(std::move(px));
  }
  for (size_t i = 0; i < std::size(kPictureDefs); ++i)
    table.push_back({kPictureDefs[i].name, kPictureW, kPictureH, 4, Pixels()[i].c_str(), nullptr});
  NxAddBitmapTable(table.data(), table.size());
}

}  // namespace

void NxAddWizardResources()
{
  if (!NxFindDialogTemplate(kTemplates[0].id))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  if (!NxFindBitmap("PICTURE_GENERAL"))
    AddPictures();
}
