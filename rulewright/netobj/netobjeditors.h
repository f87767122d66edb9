// The editors of the network objects: which sheet each class opens, what
// goes into the edited copy before it opens, what is written back after OK,
// and the result code the callers act on. Also the page-side lists of a
// network object's interface, VLAN and certificate entries.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/basetypes.h"

class CNxObject;
class CNxObjectCategory;
class CNxPropertyPage;
class CPropertyPage;
class NxSet;

// Edit results.
enum : int {
  RW_EDIT_SHOWN_CHANGED = 0,  // a shown attribute changed
  RW_EDIT_OK = 1,
  RW_EDIT_CANCEL = 2,
  RW_EDIT_SHOWN_AND_ADTR = 3,  // a shown attribute and the automatic translation changed
  RW_EDIT_ADTR_ONLY = 4,
};

// Registers the editors and defaults of the network classes (start-up).
void RwRegisterNetObjEditors();

// The workstation editor: mode -1 (Edit), or 0 with an interface to open.
int RwEditHost(CNxObject *object, int mode, const char *interfaceName);
// The network editor; a rename of a network that other objects use is refused.
int RwEditNetwork(CNxObject *object);

// Pages that a network's sheet shows before its address-translation tab; the
// network pages register their factory here. Null: none.
typedef CPropertyPage *(*RwNetworkPageFactory)(CNxObjectCategory *category);
void RwSetNetworkPageFactory(RwNetworkPageFactory factory);

// The result code from the tested-attribute and translation flags.
int RwEditResult(int shownChanged, int adtrChanged);

// The other classes' editors (their sheets are built in netobjsheets.cpp).
int RwEditCluster(CNxObject *object);
// Routers and switches: mode -1 (Edit), or 0 with an interface, which also
// makes the Interfaces tab the first one shown.
int RwEditRouter(CNxObject *object, int mode, const char *interfaceName);
int RwEditSwitch(CNxObject *object, int mode, const char *interfaceName);
int RwEditIntegratedFirewall(CNxObject *object);
int RwEditAddressRange(CNxObject *object);
int RwEditLogicalServer(CNxObject *object);
int RwEditDomain(CNxObject *object);
// Entries of a network object's lists: 1 OK, 2 Cancel.
int RwEditInterface(CNxObject *entry);
int RwEditVlan(CNxObject *entry);
void RwRegisterNetObjSheets();

// Shared by the editors.
int RwServerSupportsSnmp();
int RwStorePropertyIsTrue(const char *name);
// Takes the pending key-operation markers off an edited copy ("#isakmp-gen"
// too when asked); with perCertificate those of each certificate entry as well.
void RwRemoveKeyMarkers(NxSet *copy, int includeIsakmp, int perCertificate);
// custom_au_list while a sheet is open holds the servers' own sets; after
// OK it is turned back into references.
void RwExpandAccountUnits(NxSet *copy);
void RwCollapseAccountUnits(NxSet *copy);

// Interface (pattern "if-%d") or VLAN ("vlan-%d") entries of a set as page
// objects. Every entry whose key is the pattern's prefix and a number loads,
// in number order; VLANs whose vLanAuthGroup is 2 are not shown but kept in
// keptAside (owned references) to be written back after the shown ones.
// Files an interface or VLAN entry under its name, or under a key no name
// can have when the name is empty or taken, so that no entry is lost.
void RwFileEntryUnique(CNxObjectCategory *category, CNxObject *object, const char *name, int number);
void LoadInterfaceObjects(NxSet *set, CNxObjectCategory *category, const char *pattern, int deviceKind,
                          int ownerFirewall, std::vector<NxSet *> *keptAside);
// What entries a device reported (Get on the Interfaces or VLANs tab) lack
// and the program's own entries carry: traffic control off, compression as
// the owner has the module; and the owner, the set the tab is bound to,
// takes the setup's unnamed log and address choices when it has none.
void RwGiveFetchedEntryDefaults(NxSet *fetched, const char *pattern, NxSet *owner);
// Writes them back renumbered from 0 in the category's order, then the kept
// ones (whose references it releases); only keys that are the pattern's
// prefix and a number are removed first.
void StoreInterfaceObjects(NxSet *set, CNxObjectCategory *category, const char *pattern,
                           std::vector<NxSet *> *keptAside);
// An interface entry stored without an identifier or rates gets them while
// its sheet is open (LoadInterfaceObjects), and the entries are written back
// numbered afresh. One the sheet gave back with nothing else changed is
// written as it was stored: these are the page objects' sets that are such
// entries, each with a copy of its stored entry (owned references) and the
// key it was stored under, found before the sheet's result is stored.
struct RwStoredInterfaceEntry {
  NxSet *shown = nullptr;
  NxSet *stored = nullptr;
  std::string key;         // as stored ("if-3")
  std::string prefix;      // the pattern's ("if-")
  bool wholeList = false;  // every stored entry is one of these, and every shown one
  std::string storedRest;  // the first one's: the object as stored but its interfaces
};
std::vector<RwStoredInterfaceEntry> RwFindUntouchedInterfaceEntries(NxSet *stored, CNxObjectCategory *category,
                                                                    const char *pattern);
// After StoreInterfaceObjects: each such entry put back as stored (with the
// index it has now); when every interface came back untouched and nothing
// else of the object changed, the entries as stored, under their keys and
// in their order; the references are released.
void RwPutBackUntouchedInterfaceEntries(NxSet *set, std::vector<RwStoredInterfaceEntry> &entries);
// What an opener gives a machine stored without it (the default
// authentication schemes, the cluster translation setting, the bandwidth
// module's version, a pool's return interval, no account units) and an OK gives
// back as given is taken out again, so the machine is written as stored; a
// machine that joined or left a cluster keeps the schemes it now has.
void RwKeepStoredDefaults(NxSet *stored, NxSet *result);
// The pages of a stored object or entry left alone keep its set as stored
// (CNxPropertyPage::keepsStored); a new one's write what they show.
void RwKeepStored(bool stored, std::initializer_list<CNxPropertyPage *> pages);
void LoadCertificateObjects(NxSet *set, CNxObjectCategory *category, CNxObjectCategory *servers);
void StoreCertificateObjects(NxSet *set, CNxObjectCategory *category, CNxObjectCategory *servers);
// The first non-zero evaluation of the query on a member (groups searched
// recursively), 0 when none matches or the query does not parse.
int GroupHasMemberMatching(CNxObject *group, const char *query);
