// The bundled policy's setup names a picture for every action, track and
// install target it offers, one the editor has, and gives each action a type
// the editor knows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/nxobjclasses.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/cdc.h"
#include "shell/res/rwres.h"

namespace {

std::string Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "";
}

// Every value of a setup list: its elements, and the elements of a nested one.
void Values(NxSet *list, std::vector<NxSet *> &out)
{
  for (int i = 0; list && i < list->Count(); ++i) {
    if (*list->KeyAt(i).Text())
      continue;  // an attribute, not an element
    NxSet *element = list->ValueAt(i);
    bool nested = false;
    for (int j = 0; j < element->Count() && !nested; ++j)
      nested = !*element->KeyAt(j).Text();
    if (nested)
      Values(element, out);
    else
      out.push_back(element);
  }
}

TEST(BundledSetup, EveryValueNamesAPictureTheEditorHas)
{
  RwInstallResources();
  FILE *f = fopen(NX_SOURCE_DIR "/policy/setup.nxs", "r");
  ASSERT_NE(f, nullptr);
  NxSet *setup = nxset_read_nodefs(f);
  fclose(f);
  ASSERT_NE(setup, nullptr);
  for (const char *list : {"actobj", "trackobj", "targobj"}) {
    std::vector<NxSet *> values;
    Values(setup->Find(NxAtom(list)), values);
    EXPECT_GE(values.size(), 2u) << list;
    for (NxSet *value : values) {
      std::string name = value->Name().Text(), icon = Leaf(value, "icon-name");
      EXPECT_FALSE(icon.empty()) << list << " " << name << " names no picture";
      CBitmap picture;
      EXPECT_TRUE(icon.empty() || picture.LoadBitmap(icon.c_str())) << list << " " << name << ": " << icon;
      if (std::string(list) == "actobj") {
        std::string type = Leaf(value, "type");
        bool known = false;
        for (const NxTypeClassRow *row = g_nxActionClasses; row->type && !known; ++row)
          known = type == row->type;
        EXPECT_TRUE(known) << name << " has the type \"" << type << "\", which no action class takes";
      }
    }
  }
  nxset_release(setup);
}

}  // namespace
