// The editor's pictures, drawn when the program starts: the product pictures
// of the login dialog and the About box, and the tool-bar button faces. Each
// is a 4-bit character-row bitmap (see platform/qt/bitmaps.h) made from a
// few shapes, so that the source stays small and every picture is our own.
#include "shell/res/rwpictures.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/res/nxpicturekit.h"
#include "platform/qt/bitmaps.h"
#include "shell/res/rwres.h"

namespace {

// Standard colour digits.
constexpr char kNavy = '4', kTeal = '6', kSilver = '7', kGrey = '8', kWhite = 'f', kBlue = 'c', kMaroon = '1',
               kGreen = '2', kPurple = '5', kAqua = 'e', kYellow = 'b', kBlack = '0', kOlive = '3', kRed = '9',
               kFuchsia = 'd';

struct Canvas {
  int w, h;
  std::string px;
  Canvas(int width, int height, char fill) : w(width), h(height), px(size_t(width * height), fill) {}
  void Put(int x, int y, char c)
  {
    if (x >= 0 && y >= 0 && x < w && y < h)
      px[size_t(y * w + x)] = c;
  }
  void Rect(int x0, int y0, int x1, int y1, char c)
  {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        Put(x, y, c);
  }
  // A shield: straight sides, then a point; outlined, with a stripe.
  void Shield(int cx, int top, int half, int height, char body, char edge, char stripe)
  {
    int straight = height * 5 / 9;
    for (int y = 0; y < height; ++y) {
      int hw = y < straight ? half : half * (height - y) / (height - straight);
      for (int x = -hw; x <= hw; ++x) {
        bool border = std::abs(x) >= hw - 1 || y < 2;
        char c = border ? edge : (std::abs(x) < half / 5 ? stripe : body);
        Put(cx + x, top + y, c);
      }
    }
  }
  // Horizontal bands that lighten towards the bottom.
  void Bands(const char *colours, int count)
  {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        Put(x, y, colours[std::min(count - 1, y * count / h)]);
  }
  // A frame of network nodes joined by lines, as a decorative band.
  void Nodes(int y, char line, char node)
  {
    for (int x = 8; x < w - 8; ++x)
      Put(x, y, line);
    for (int x = 12; x < w - 8; x += 24)
      Rect(x - 3, y - 3, x + 4, y + 4, node);
  }
};

struct Picture {
  std::string name;
  Canvas canvas;
};

std::vector<Picture> &Pictures()
{
  static std::vector<Picture> pictures;
  return pictures;
}

Canvas LoginPicture(char dark, char mid, char light, char shield, char stripe)
{
  Canvas c(160, 220, light);
  const char bands[] = {dark, dark, mid, mid, light};
  c.Bands(bands, 5);
  c.Shield(80, 40, 44, 110, shield, kWhite, stripe);
  c.Nodes(178, kWhite, stripe);
  c.Nodes(198, kSilver, shield);
  return c;
}

Canvas AboutPicture(char dark, char mid, char shield)
{
  Canvas c(432, 396, kWhite);
  const char bands[] = {dark, mid, kSilver, kWhite, kWhite, kWhite};
  c.Bands(bands, 6);
  c.Shield(120, 40, 70, 180, shield, kWhite, kYellow);
  c.Rect(250, 120, 420, 122, kNavy);
  c.Rect(250, 168, 420, 170, kNavy);
  c.Nodes(300, kGrey, dark);
  c.Nodes(330, kSilver, mid);
  return c;
}

// The picture kit's name for each tool-bar command.
const char *ToolPicture(UINT id)
{
  static const struct {
    UINT id;
    const char *name;
  } kFaces[] = {
      {57603, "tool_save"},        {57607, "tool_print"},      {57609, "tool_preview"},    {32877, "tool_refresh"},
      {57635, "tool_cut"},         {57634, "tool_copy"},       {32802, "tool_paste"},      {32816, "tool_netobj"},
      {32817, "tool_services"},    {32840, "tool_resources"},  {32893, "tool_servers"},    {32818, "tool_users"},
      {32903, "tool_users_au"},    {32819, "tool_properties"}, {32787, "tool_add_bottom"}, {32788, "tool_add_top"},
      {32785, "tool_add_before"},  {32789, "tool_add_after"},  {32943, "tool_add_sub"},    {32786, "tool_delete_rule"},
      {32829, "tool_access_lists"}, {32771, "tool_verify"},    {32815, "tool_view"},       {32772, "tool_install"},
      {32773, "tool_uninstall"},   {32833, "tool_install_db"}, {57669, "tool_help"},
  };
  for (const auto &f : kFaces)
    if (f.id == id)
      return f.name;
  return nullptr;
}

// A 16 x 15 face per button: the kit's picture of its command on the bar's grey.
void ButtonFace(Canvas &c, int slot, UINT id)
{
  const char *name = ToolPicture(id);
  std::string face = name ? NxDrawKitPicture(name, 16, 15, kSilver) : std::string();
  if (face.size() != size_t(16 * 15))
    return;  // a command without a picture keeps a plain face
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 16; ++x)
      c.Put(slot * 16 + x, y, face[size_t(y * 16 + x)]);
}

Canvas ToolBarPicture(UINT menuId)
{
  int count = 0;
  const UINT *ids = RwToolBarButtons(menuId, &count);
  int faces = 0;
  for (int i = 0; i < count; ++i)
    faces += ids[i] != 0;
  Canvas c(std::max(16, faces * 16), 15, kSilver);
  int slot = 0;
  for (int i = 0; i < count; ++i)
    if (ids[i])
      ButtonFace(c, slot++, ids[i]);
  return c;
}

// A 16 x 16 tab icon on the fuchsia that the tab view's image list takes as
// transparent: a shield for the security rules, two arrows crossing for
// address translation, stacked bars for bandwidth, a narrowing funnel for
// compression.
Canvas TabIcon(UINT id)
{
  Canvas c(16, 16, kFuchsia);
  switch (id) {
  case IDI_TAB_SECURITY: c.Shield(8, 1, 6, 14, kTeal, kNavy, kYellow); break;
  case IDI_TAB_ADDRESS_TRANSLATION:
    for (int i = 0; i < 12; ++i) {
      c.Put(2 + i, 2 + i, kBlue);
      c.Put(2 + i, 13 - i, kRed);
    }
    c.Rect(11, 11, 15, 15, kBlue);
    c.Rect(11, 1, 15, 5, kRed);
    break;
  case IDI_TAB_BANDWIDTH:
    c.Rect(2, 10, 5, 15, kGreen);
    c.Rect(6, 6, 9, 15, kGreen);
    c.Rect(10, 2, 13, 15, kGreen);
    c.Rect(1, 15, 15, 16, kBlack);
    break;
  default:
    for (int y = 1; y < 15; ++y) {
      int half = std::max(1, 7 - y / 2);
      c.Rect(8 - half, y, 8 + half, y + 1, y < 8 ? kPurple : kNavy);
    }
    break;
  }
  return c;
}

// The rule view's picture in VLAN mode (bitmap 408, shown from its point
// (1, 1), 380 x 380): a switch whose ports lead to three stations in each of
// three VLANs, each VLAN in its own colour.
Canvas VlanPicture()
{
  Canvas c(382, 382, kSilver);
  const char bands[] = {kNavy, kBlue, kSilver, kSilver, kSilver, kSilver, kSilver, kSilver};
  c.Bands(bands, 8);
  c.Rect(1, 1, 381, 3, kWhite);
  // The switch: a dark box with a row of ports.
  c.Rect(131, 171, 251, 211, kGrey);
  c.Rect(133, 173, 249, 209, kBlack);
  static const char vlans[3] = {kRed, kGreen, kBlue};
  for (int port = 0; port < 9; ++port) {
    int px = 140 + port * 12;
    c.Rect(px, 196, px + 8, 204, vlans[port / 3]);
  }
  // Stations: three per VLAN, under the switch, each joined to its port.
  for (int port = 0; port < 9; ++port) {
    char colour = vlans[port / 3];
    int px = 144 + port * 12, sx = 30 + port * 40, sy = 300;
    for (int y = 211; y < 250; ++y)
      c.Put(px, y, colour);
    int from = std::min(px, sx), to = std::max(px, sx);
    for (int x = from; x <= to; ++x)
      c.Put(x, 250, colour);
    for (int y = 250; y < sy; ++y)
      c.Put(sx, y, colour);
    c.Rect(sx - 12, sy, sx + 13, sy + 18, kNavy);
    c.Rect(sx - 10, sy + 2, sx + 11, sy + 14, colour);
    c.Rect(sx - 14, sy + 20, sx + 15, sy + 24, kGrey);
  }
  // The uplink above the switch, to the firewall's shield.
  for (int y = 120; y < 171; ++y)
    c.Put(191, y, kNavy);
  c.Shield(191, 40, 36, 80, kTeal, kWhite, kYellow);
  return c;
}

}  // namespace

void RwAddPictures()
{
  static std::vector<NxBitmapResource> table;
  if (!table.empty()) {
    NxAddBitmapTable(table.data(), table.size());
    return;
  }
  auto &p = Pictures();
  p.push_back({RW_BITMAP_LOGIN_STANDARD, LoginPicture(kNavy, kBlue, kAqua, kTeal, kYellow)});
  p.push_back({RW_BITMAP_LOGIN_OEM, LoginPicture(kBlack, kGrey, kSilver, kMaroon, kWhite)});
  p.push_back({RW_BITMAP_LOGIN_ROUTERS, LoginPicture(kGreen, kTeal, kAqua, kOlive, kWhite)});
  p.push_back({RW_BITMAP_LOGIN_VLAN, LoginPicture(kPurple, kBlue, kSilver, kNavy, kAqua)});
  p.push_back({RW_BITMAP_LOGIN_UNUSED, LoginPicture(kGrey, kSilver, kWhite, kGrey, kWhite)});
  p.push_back({RW_BITMAP_ABOUT, AboutPicture(kNavy, kBlue, kTeal)});
  p.push_back({RW_BITMAP_ABOUT_GLOBAL, AboutPicture(kMaroon, kRed, kPurple)});
  for (UINT menu : {UINT(IDR_MAINFRAME), UINT(IDR_MENU_STANDARD), UINT(IDR_MENU_ROUTERS), UINT(IDR_MENU_VLAN)})
    p.push_back({"RW_TOOLBAR_" + std::to_string(menu), ToolBarPicture(menu)});
  for (UINT icon : {UINT(IDI_TAB_SECURITY), UINT(IDI_TAB_ADDRESS_TRANSLATION), UINT(IDI_TAB_BANDWIDTH),
                    UINT(IDI_TAB_COMPRESSION)})
    p.push_back({std::to_string(icon), TabIcon(icon)});
  p.push_back({"408", VlanPicture()});
  for (const Picture &pic : p)
    table.push_back({pic.name.c_str(), pic.canvas.w, pic.canvas.h, 4, pic.canvas.px.c_str(), nullptr});
  NxAddBitmapTable(table.data(), table.size());
}
