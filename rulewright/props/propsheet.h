// The policy Properties sheet: every page edits one working copy of the
// policy's properties (the "props" table of the objects database); OK makes
// the copy the properties and sends them to the server (or leaves them for
// the next local save), Cancel drops it.
//
// The pages come in a fixed order, each when the run offers what it edits.
// The second place belongs to the Traffic Control page, which edits the
// bandwidth defaults rather than the properties: the area that builds it
// installs its maker at start-up (RwSetTrafficControlPageMaker) and the sheet
// adds it when the bandwidth or the compression policy is available.
#pragma once

#include <vector>

#include "platform/core/basetypes.h"

class CNxPropertyPage;
class CNxRulesDoc;

// Template id of the Traffic Control page, as the page list names it.
enum : UINT { RW_TRAFFIC_CONTROL_PAGE = 466 };

// Makes the Traffic Control page (the sheet deletes it after it closes).
// The sheet hands it the working copy as its set like every page; the page
// may edit a set of its own instead.
typedef CNxPropertyPage *(*RwPropertiesPageMaker)();
// Installs the maker (null: none). Once at start-up.
void RwSetTrafficControlPageMaker(RwPropertiesPageMaker maker);

// The template ids of the pages the sheet shows now, in order; empty when
// the run offers none of them (the sheet then does not open).
std::vector<UINT> RwPolicyPropertiesPages();

// The Properties command: IDOK when the properties were replaced, IDCANCEL
// when the sheet was cancelled or had no page to show.
int RwRunPolicyProperties(CNxRulesDoc *doc);
