// The pages that a host's scheme sheets (NXZ, SKIP, IKE) and the SPI key
// sheet show. Those pages are built elsewhere and register their factory by
// template id at start-up; a template id without a factory gets a stand-in
// page that shows the page's title and edits nothing.
#pragma once

#include "common/nxprop.h"

class CNxObject;
class CNxObjectCategory;
class CObList;

// What the sheet hands a page.
struct RwHostSchemePageArgs {
  CNxObjectCategory *category = nullptr;      // the edited host's category
  CNxObject *host = nullptr;                  // the edited host
  int skip = 0;                               // the SKIP flavour of a page
  int bits512 = 0;                            // SKIP key manager: offer 512-bit keys
  int exportable = 0;                         // SKIP DH key: the exportable key
  CObList *pendingSharedKeys = nullptr;       // IKE: the scheme's queued shared-key changes
  CNxObjectCategory *certificates = nullptr;  // IKE: the host's Certificates tab category
  UINT captionId = 0;                         // a caption other than the template's
};

typedef CNxPropertyPage *(*RwHostSchemePageFactory)(const RwHostSchemePageArgs &args);

// Registers (or, with null, unregisters) the page of a template id.
void RwRegisterHostSchemePage(UINT templateId, RwHostSchemePageFactory factory);
// The registered page of the template, or a stand-in; the caller deletes it.
CNxPropertyPage *RwMakeHostSchemePage(UINT templateId, const RwHostSchemePageArgs &args);

// The stand-in: the template's title, nothing edited.
class CHostSchemeStandInPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CHostSchemeStandInPage)
public:
  CHostSchemeStandInPage(UINT templateId, UINT captionId);
};
