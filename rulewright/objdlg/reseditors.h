// The editors of the resource objects (URI, URI for traffic control, SMTP
// and FTP): which sheet or dialog each opens over a deep copy of the
// resource's set, what OK does with the copy, and the attributes a new
// resource starts with. Resource groups are edited by the group dialog of
// the network-object area.
#pragma once

#include "common/nxprop.h"

class CNxObject;

// The sheet of URI resources: a property sheet of its own kind, so that the
// pages can tell it from the others.
class CNxPropertySheetUri : public CNxPropertySheet {
  DECLARE_DYNAMIC(CNxPropertySheetUri)
public:
  CNxPropertySheetUri(UINT captionId, CWnd *parent, UINT selectPage, unsigned required);
  CNxPropertySheetUri(const char *caption, CWnd *parent, UINT selectPage, unsigned required);
};

// The File and UFP match pages of the URI sheet come from their own files:
// each maker returns a new page (the editor deletes it). Until one is
// installed a plain placeholder page of the template stands in.
typedef CNxPropertyPage *(*RwUriMatchPageMaker)();
void RwSetUriMatchPageMakers(RwUriMatchPageMaker fileMaker, RwUriMatchPageMaker ufpMaker);

// The edits, for the object editors' registry and for tests: 0 after OK when
// the name or colour changed, 1 after OK otherwise, 2 on Cancel.
int RwEditUriResource(CNxObject *object);
int RwEditTrafficUriResource(CNxObject *object);
int RwEditSmtpResource(CNxObject *object);
int RwEditFtpResource(CNxObject *object);

// Registers the editors of the four resource classes (start-up).
void RwRegisterResourceEditors();
