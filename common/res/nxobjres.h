// Resources of the object families: the symbols of services, resources, keys
// and times, the icons of the rule-cell menu values, and the messages their
// Edit operations show.
#pragma once

// Adds the object symbols and menu icons to the layer's bitmaps (the shared
// table NxAddCommonBitmaps hands over includes them).
void NxAddObjectBitmaps();
// Messages 583 (not editable by this version), 121 (manual IPsec of a
// network object) and 517 (a kind nobody edits), each added unless the
// program has its own text; every program calls it at start-up.
void NxAddObjectStrings();
