/*
 * Gives stored query objects their run-time class and one symbol they all share.
 */
#include "common/nxqueryobj.h"

IMPLEMENT_DYNCREATE(CNxQueryObj, CNxObject)

static CNxSymbolInfo g_querySymbol("query");

CBitmap *CNxQueryObj::GetBitmap(int) { return g_querySymbol.GetBitmap(0, "symbol_query"); }
CNxSymbolInfo *CNxQueryObj::GetSymbolInfo() { return &g_querySymbol; }
