// Strings and pictures of the bandwidth rule grid.
#include "bandwidth/qdrulesview.h"
#include "platform/core/strtable.h"
#include "platform/qt/bitmaps.h"

namespace {

// Each row pairs a string number with its text. The sub-rules text takes two strings, so whoever
// formats it must pass both, in the order they stand in it.
const NxStringResource kStrings[] = {
    {5541, "Name"},
    {5552, "Weight"},
    {5553, "PC Guarantee"},
    {5554, "Guarantee Budget"},
    {5555, "Admission Policy"},
    {5565, "Limit"},
    {5566, "PC Limit"},
    {5567, "Guarantee"},
    {5568, "Admit"},
    {5590, "&View Properties"},
    {IDS_QD_PRINT_SUBRULES, "%s, sub-rules of %s"},
    {61705, "You don't have the permissions required for this operation."},
};

// The Action cell's pictures: weight, guarantee, limit, per-connection
// guarantee and limit, budget, admission.
const char k454[] =
    "ffffffffffffffff"
    "ffffff0000ffffff"
    "ffffff0000ffffff"
    "ffffff0000ffffff"
    "ffffff0000ffffff"
    "fffff000000fffff"
    "fffff000000fffff"
    "ffff00000000ffff"
    "ffff00000000ffff"
    "fff0000000000fff"
    "fff0000000000fff"
    "ff000000000000ff"
    "ff000000000000ff"
    "ffffffffffffffff";
// The stem is two pixels wide, at columns 7 and 8 counted from 0, and the head spreads over the
// three rows below the tip.
const char k455[] =
    "ffffffffffffffff"
    "ffffffffffffffff"
    "ffffffffffffffff"
    "fffffff22fffffff"
    "ffffff2222ffffff"
    "fffff2f22f2fffff"
    "fffffff22fffffff"
    "fffffff22fffffff"
    "fffffff22fffffff"
    "fffffff22fffffff"
    "fffffff22fffffff"
    "fffffff22fffffff"
    "fffffff22fffffff"
    "ffffffffffffffff";
// A bar of 14 pixels lies over the stem, with one blank row between them. The stem keeps columns 7
// and 8, as in 455.
const char k456[] =
    "ffffffffffffffff"
    "ffffffffffffffff"
    "f11111111111111f"
    "ffffffffffffffff"
    "fffffff11fffffff"
    "fffffff11fffffff"
    "fffffff11fffffff"
    "fffffff11fffffff"
    "fffffff11fffffff"
    "fffffff11fffffff"
    "fffffff11fffffff"
    "fffffff11fffffff"
    "fffffff11fffffff"
    "ffffffffffffffff";
// Three stems stand at columns 3-4, 7-8 and 11-12. The heads have no room apart at this width, so
// they run together in one row of twelve pixels.
const char k457[] =
    "ffffffffffffffff"
    "ffffffffffffffff"
    "ffffffffffffffff"
    "fff22ff22ff22fff"
    "ff222222222222ff"
    "f2f2222222222f2f"
    "fff22ff22ff22fff"
    "fff22ff22ff22fff"
    "fff22ff22ff22fff"
    "fff22ff22ff22fff"
    "fff22ff22ff22fff"
    "fff22ff22ff22fff"
    "fff22ff22ff22fff"
    "ffffffffffffffff";
// The bar of 456 over the three stem columns of 457, so the single and the triple pictures read as
// pairs.
const char k458[] =
    "ffffffffffffffff"
    "ffffffffffffffff"
    "f11111111111111f"
    "ffffffffffffffff"
    "fff11ff11ff11fff"
    "fff11ff11ff11fff"
    "fff11ff11ff11fff"
    "fff11ff11ff11fff"
    "fff11ff11ff11fff"
    "fff11ff11ff11fff"
    "fff11ff11ff11fff"
    "fff11ff11ff11fff"
    "fff11ff11ff11fff"
    "ffffffffffffffff";
const char k459[] =
    "ffffffffffffffff"
    "ffffffffffffffff"
    "ffffffffffffffff"
    "ffff22222222ffff"
    "ffff22222222ffff"
    "ffffffffffffffff"
    "ffff22222222ffff"
    "ffff22222222ffff"
    "ffffffffffffffff"
    "ffff22222222ffff"
    "ffff22222222ffff"
    "ffffffffffffffff"
    "ffff22222222ffff"
    "ffff22222222ffff";
const char k460[] =
    "ffffffffffffffff"
    "ffff00000000ffff"
    "ffff0ffffff0ffff"
    "ffff0ffffff0ffff"
    "ffff0ffffff0ffff"
    "ffff0ffffff0ffff"
    "ffff0ffffff0ffff"
    "ffff0ffff0f0ffff"
    "ffff0ffffff0ffff"
    "ffff0ffffff0ffff"
    "ffff0ffffff0ffff"
    "ffff0ffffff0ffff"
    "ffff0ffffff0ffff"
    "ffffffffffffffff";

// Every picture is 16 wide and 14 high with one hex digit a pixel, so its literal must hold 16 *
// 14 = 224 digits. No length goes with the pointer: a changed size needs a changed literal.
const NxBitmapResource kBitmaps[] = {
    {"454", 16, 14, 4, k454, nullptr}, {"455", 16, 14, 4, k455, nullptr}, {"456", 16, 14, 4, k456, nullptr},
    {"457", 16, 14, 4, k457, nullptr}, {"458", 16, 14, 4, k458, nullptr}, {"459", 16, 14, 4, k459, nullptr},
    {"460", 16, 14, 4, k460, nullptr},
};

}  // namespace

void RwAddQDViewResources()
{
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The seven pictures go in with one call, so finding one of them tells that the table is already
  // there and a repeated call adds no second copy.
  if (!NxFindBitmap("460"))
    NxAddBitmapTable(kBitmaps, sizeof kBitmaps / sizeof kBitmaps[0]);
}
