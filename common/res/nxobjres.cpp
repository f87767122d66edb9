// The object families' own pictures, drawn as character rows (see
// platform/qt/bitmaps.h): the 16 x 16 one-bit symbols of the service kinds,
// the resources, SPI keys and time objects (a frame round the kind's letters,
// a clock face), and the 32 x 32 icons of the rule-cell menu values, drawn by
// the picture kit (nxpicturekit.h) with a one-bit _mono form each for printing
// (white stays white, the rest turns black).
#include "common/res/nxobjres.h"

#include <string>
#include <vector>

#include "common/res/nxpicturekit.h"

#include "platform/core/strtable.h"
#include "platform/qt/bitmaps.h"

namespace {

// Each picture is one string: the adjacent literals join without a separator into 16 rows of 16
// characters, 256 in all. A character too many or too few in one row would shift every row after
// it, so keep each row at 16. The last field is null here because these symbols bring their own
// pixels. In the framed ones the letters stand in the seventh to eleventh rows, three columns wide
// with one column between them.
const NxBitmapResource kSymbols[] = {
{"symbol_service_TCP", 16, 16, 1,
    "................"
    "################"
    "#..............#"
    "#..............#"
    "#..............#"
    "#..............#"
    "#.###.###.###..#"
    "#..#..#...#.#..#"
    "#..#..#...###..#"
    "#..#..#...#....#"
    "#..#..###.#....#"
    "#..............#"
    "#..............#"
    "#..............#"
    "################"
    "................",
    nullptr},
{"symbol_service_COMPOUND_TCP", 16, 16, 1,
    "................"
    "################"
    "#..............#"
    "#..............#"
    "#..............#"
    "#..............#"
    "#.###.###......#"
    "#..#..#....#...#"
    "#..#..#...###..#"
    "#..#..#....#...#"
    "#..#..###......#"
    "#..............#"
    "#..............#"
    "#..............#"
    "################"
    "................",
    nullptr},
{"symbol_service_UDP", 16, 16, 1,
    "................"
    "################"
    "#..............#"
    "#..............#"
    "#..............#"
    "#..............#"
    "#.#.#.##..###..#"
    "#.#.#.#.#.#.#..#"
    "#.#.#.#.#.###..#"
    "#.#.#.#.#.#....#"
    "#.###.##..#....#"
    "#..............#"
    "#..............#"
    "#..............#"
    "################"
    "................",
    nullptr},
{"symbol_service_RPC", 16, 16, 1,
    "................"
    "################"
    "#..............#"
    "#..............#"
    "#..............#"
    "#..............#"
    "#.##..###.###..#"
    "#.#.#.#.#.#....#"
    "#.##..###.#....#"
    "#.#.#.#...#....#"
    "#.#.#.#...###..#"
    "#..............#"
    "#..............#"
    "#..............#"
    "################"
    "................",
    nullptr},
{"symbol_service_ICMP", 16, 16, 1,
    "................"
    "################"
    "#..............#"
    "#..............#"
    "#..............#"
    "#..............#"
    "#.###.###.#.#..#"
    "#..#..#...###..#"
    "#..#..#...###..#"
    "#..#..#...#.#..#"
    "#.###.###.#.#..#"
    "#..............#"
    "#..............#"
    "#..............#"
    "################"
    "................",
    nullptr},
{"symbol_etm_uri_resource", 16, 16, 1,
    "................"
    "################"
    "#..............#"
    "#..............#"
    "#..............#"
    "#..............#"
    "#.###.###.#.#..#"
    "#.#....#..###..#"
    "#.##...#..###..#"
    "#.#....#..#.#..#"
    "#.###..#..#.#..#"
    "#..............#"
    "#..............#"
    "#..............#"
    "################"
    "................",
    nullptr},
{"symbol_smtp_resource", 16, 16, 1,
    "................"
    "################"
    "#..............#"
    "#..............#"
    "#..............#"
    "#..............#"
    "#.###.#.#.###..#"
    "#.#...###..#...#"
    "#.###.###..#...#"
    "#...#.#.#..#...#"
    "#.###.#.#..#...#"
    "#..............#"
    "#..............#"
    "#..............#"
    "################"
    "................",
    nullptr},
{"symbol_spi_resource", 16, 16, 1,
    "................"
    "################"
    "#..............#"
    "#..............#"
    "#..............#"
    "#..............#"
    "#.###.###.###..#"
    "#.#...#.#..#...#"
    "#.###.###..#...#"
    "#...#.#....#...#"
    "#.###.#...###..#"
    "#..............#"
    "#..............#"
    "#..............#"
    "################"
    "................",
    nullptr},
{"symbol_time", 16, 16, 1,
    "................"
    ".....######....."
    "....##....##...."
    "...#...#....#..."
    "..#....#.....#.."
    ".##....#.....##."
    ".#.....#......#."
    ".#.....#####..#."
    ".#............#."
    ".#............#."
    ".##..........##."
    "..#..........#.."
    "...#........#..."
    "....##....##...."
    ".....######....."
    "................",
    nullptr},
};

// The _mono rows carry no pixels: they name in their last field the colour picture they are
// derived from. Apart from icon_empty, those colour pictures are not in this table but are drawn
// from the picture kit in NxAddObjectBitmaps. A menu icon added to the kit therefore needs its own
// _mono row here, under the same name with _mono appended, to have a printing form.
const NxBitmapResource kMenuIcons[] = {
{"icon_empty", 1, 1, 4,
    ".",
    nullptr},
{"icon_accept_mono", 32, 32, 1, nullptr, "icon_accept"},
{"icon_account_mono", 32, 32, 1, nullptr, "icon_account"},
{"icon_alert_mono", 32, 32, 1, nullptr, "icon_alert"},
{"icon_bb_mono", 32, 32, 1, nullptr, "icon_bb"},
{"icon_cauth_mono", 32, 32, 1, nullptr, "icon_cauth"},
{"icon_drop_mono", 32, 32, 1, nullptr, "icon_drop"},
{"icon_dst_mono", 32, 32, 1, nullptr, "icon_dst"},
{"icon_encr_mono", 32, 32, 1, nullptr, "icon_encr"},
{"icon_gatebay_mono", 32, 32, 1, nullptr, "icon_gatebay"},
{"icon_gateways_mono", 32, 32, 1, nullptr, "icon_gateways"},
{"icon_log_long_mono", 32, 32, 1, nullptr, "icon_log_long"},
{"icon_log_short_mono", 32, 32, 1, nullptr, "icon_log_short"},
{"icon_mail_mono", 32, 32, 1, nullptr, "icon_mail"},
{"icon_reject_mono", 32, 32, 1, nullptr, "icon_reject"},
{"icon_router_mono", 32, 32, 1, nullptr, "icon_router"},
{"icon_sauth_mono", 32, 32, 1, nullptr, "icon_sauth"},
{"icon_snmp_trap_mono", 32, 32, 1, nullptr, "icon_snmp_trap"},
{"icon_source_mono", 32, 32, 1, nullptr, "icon_source"},
{"icon_targets_mono", 32, 32, 1, nullptr, "icon_targets"},
{"icon_uauth_mono", 32, 32, 1, nullptr, "icon_uauth"},
{"icon_user_mono", 32, 32, 1, nullptr, "icon_user"},
{"icon_empty_mono", 1, 1, 1, nullptr, "icon_empty"},
};

// The number is the string's resource id. The texts are fallbacks, so a changed wording here does
// not show in a program that brings its own text under that id.
const NxStringResource kStrings[] = {
    {583, "The properties of this object cannot be edited by this version of the software!"},
    {121, "There is no specific editting to Manual IPSEC for a network object, you can edit Security Parameter "
          "Indices (SPI's) from the key management window."},
    {517, "Cannot edit this type of object"},
};

}  // namespace

// Hands over three tables: the drawn symbols, the _mono rows with the empty icon, and the colour
// icons made from the picture kit on the first call.
void NxAddObjectBitmaps() {
  NxAddBitmapTable(kSymbols, sizeof kSymbols / sizeof kSymbols[0]);
  NxAddBitmapTable(kMenuIcons, sizeof kMenuIcons / sizeof kMenuIcons[0]);
  // The menu values' icons: the picture kit's actions, tracks and install targets at 32 x 32.
  static std::vector<std::string> names, pixels;
  // The records hold bare pointers into the strings of names and pixels, so all three vectors are
  // static and must stay unchanged once icons is filled.
  static std::vector<NxBitmapResource> icons;
  // Drawing happens once. A later call passes the same records again; refilling would add
  // duplicates and could move the strings the records point to.
  if (icons.empty()) {
    for (const char *family : {"action", "track", "target"})
      for (const std::string &name : NxKitPictureNames(family)) {
        // The two vectors grow together, so index i means the same picture in both. Each drawing
        // is 32 * 32 = 1024 characters, twice the kit's 16-unit design size in each direction.
        names.push_back(name);
        pixels.push_back(NxDrawKitPicture(name, 32, 32));
      }
    // A separate loop, after the last push_back: a growing vector moves its strings, and a short
    // name such as "icon_drop" may be stored inside the string object itself, so a pointer taken
    // earlier could dangle.
    for (size_t i = 0; i < names.size(); ++i)
      icons.push_back({names[i].c_str(), 32, 32, 4, pixels[i].c_str(), nullptr});
  }
  NxAddBitmapTable(icons.data(), icons.size());
}

// The count comes from the array's size, so a row added to kStrings is registered without a change
// here.
void NxAddObjectStrings() { NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]); }
