// A stored query (`type` query): the store's column and group rules.
#pragma once

#include "common/nxbaseobj.h"

class CNxQueryObj : public CNxObject {
  DECLARE_DYNCREATE(CNxQueryObj)
public:
  CBitmap *GetBitmap(int printing) override;
  CNxSymbolInfo *GetSymbolInfo() override;
};
