// The Key Manager pages of a host's NXZ and SKIP sheets: which management
// station is the certificate authority of the host's keys under the scheme,
// its public key, and Generate (local authority) or Get (remote one) on the
// management server. Both pages are one design over a table of the scheme's
// attributes, subjects and messages.
#pragma once

#include <memory>

#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxObject;
class CNxObjectCategory;
class NxSet;

// What a Key Manager page reads, writes, sends and says for its scheme.
struct RwKeyManagerScheme {
  const char *locationAttr;          // keyloc, skipkeyloc
  const char *const *locations;      // the radios' values in their order
  const int *radios;                 // the radios in their order
  int locationCount;
  int externalDefault;               // the location index of an "external" object
  const char *managerAttr;           // keymanager, skipkeymanager
  bool selectByTargetName;           // loading: else the item named like the reference's target
  const char *cacheAttr;             // the cached authority key
  const char *querySubject;          // cert-query(-skip)
  const char *generateSubject;
  UINT generateText;
  const char *getSubject;
  const char *keyIdAttr;             // nxsignkey, skipsignkey
  const char *generateMarker, *getMarker;
  const char *const *askMarkers;     // any of them "true": 61599 before going remote
  const char *const *removedMarkers; // removed with the cache on a location change
  int kind;                          // key-manager kind
  const char *dhKeyAttr;             // the DH key OnApply needs
  const char *exportableDhKeyAttr;   // the one it needs with the exportable flag (null: none)
  UINT refusalIcon;                  // 0: a plain box
};

extern const RwKeyManagerScheme kRwNxzKeyManager;
extern const RwKeyManagerScheme kRwSkipKeyManager;

class CNxEncHostCaPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CNxEncHostCaPage)
public:
  CNxEncHostCaPage(UINT templateId, const RwKeyManagerScheme &scheme, CNxObjectCategory *category,
                   CNxObject *object, int kind, int exportable);
  ~CNxEncHostCaPage() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnApply() override;

  void OnKeyLocationChanged(int fromRadio);
  void UpdateButton();
  void OnGenerateOrGet();
  void GenerateCaKey(NxSet *body);
  void GetCaKey(NxSet *body);

  // Handlers.
  void OnLocalOrRemote();
  void OnNone();
  void OnStationChange();

protected:
  bool Checked(int id) const;
  // The radio of the location index.
  int LocationOf(const char *value) const;

  const RwKeyManagerScheme &m_scheme;
  CNxObjectCategory *m_category;
  CNxObject *m_object;
  int m_kind;
  int m_exportable;
  CWritePermissionPolicy m_policy;
  CNxObjCombobox m_stations;
  std::unique_ptr<CNxObject> m_clone;  // the edited object as a station, when not stored
  bool m_filled = false;

  DECLARE_MESSAGE_MAP()
};

class CNxEncHostNXZCaDlg : public CNxEncHostCaPage {
  DECLARE_DYNAMIC(CNxEncHostNXZCaDlg)
public:
  CNxEncHostNXZCaDlg(CNxObjectCategory *category, CNxObject *object, int kind);
};

class CNxEncHostSKIPCaDlg : public CNxEncHostCaPage {
  DECLARE_DYNAMIC(CNxEncHostSKIPCaDlg)
public:
  CNxEncHostSKIPCaDlg(CNxObjectCategory *category, CNxObject *object, int kind, int exportable);
};
