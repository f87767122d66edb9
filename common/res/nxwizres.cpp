#include "common/res/nxwizres.h"

#include <strings.h>

#include <algorithm>
#include <deque>
#include <map>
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

// The picture at w x h pixels: the bands over the whole height, the kit's
// picture a third of the way down.
std::string DrawPicture(const PictureDef &def, int w, int h)
{
  std::string px(size_t(w * h), '.');
  int count = int(std::char_traits<char>::length(def.bands));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y * w + x)] = def.bands[y * count / h];
  int size = std::min({kKitSize, w, h});
  std::string kit = NxDrawKitPicture(def.kit, size, size, 'f');
  int left = (w - size) / 2, top = (h - size) / 3;
  for (int y = 0; y < size && !kit.empty(); ++y)
    for (int x = 0; x < size; ++x)
      px[size_t((top + y) * w + left + x)] = kit[size_t(y * size + x)];
  return px;
}

void AddPictures()
{
  static std::vector<NxBitmapResource> table;
  if (!table.empty()) {
    NxAddBitmapTable(table.data(), table.size());
    return;
  }
  for (const PictureDef &def : kPictureDefs)
    Pixels().push_back(DrawPicture(def, kPictureW, kPictureH));
  for (size_t i = 0; i < std::size(kPictureDefs); ++i)
    table.push_back({kPictureDefs[i].name, kPictureW, kPictureH, 4, Pixels()[i].c_str(), nullptr});
  NxAddBitmapTable(table.data(), table.size());
}

// The pictures made at the size of a page's picture control, each once.
struct SizedPicture {
  std::string name;
  std::string pixels;
  NxBitmapResource entry;
};

}  // namespace

const char *NxWizardPictureAt(const char *name, int width, int height)
{
  const PictureDef *def = nullptr;
  for (const PictureDef &d : kPictureDefs)
    if (name && strcasecmp(d.name, name) == 0)
      def = &d;
  // A page's picture control is a few hundred pixels at most.
  if (!def || width <= 0 || height <= 0 || width > 1024 || height > 1024)
    return name;
  static std::map<std::string, SizedPicture *> made;
  static std::deque<SizedPicture> pictures;  // the table entries point into them
  std::string key = std::string(def->name) + "@" + std::to_string(width) + "x" + std::to_string(height);
  if (auto it = made.find(key); it != made.end())
    return it->second->name.c_str();
  SizedPicture &p = pictures.emplace_back();
  p.name = key;
  p.pixels = DrawPicture(*def, width, height);
  p.entry = {p.name.c_str(), width, height, 4, p.pixels.c_str(), nullptr};
  NxAddBitmapTable(&p.entry, 1);
  made[key] = &p;
  return p.name.c_str();
}

void NxAddWizardResources()
{
  if (!NxFindDialogTemplate(kTemplates[0].id))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  if (!NxFindBitmap("PICTURE_GENERAL"))
    AddPictures();
}
