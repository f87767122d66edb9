// How the Properties pages bind their controls to the keys of the policy
// properties: one row per key, in exchange order, saying which control shows
// it, what kind of value it is, the range a number must lie in and what an
// absent key shows and saves. The pages exchange their tables row by row, and
// the tests read the same tables, so a key and its control are named once.
#pragma once

#include "platform/core/basetypes.h"

class CNxDataExchange;
class CWnd;
class NxSet;
struct NxxValueChoice;

enum RwPropKind : int {
  RWP_NUMBER,    // digits only, optionally within low..high, with a spin beside
  RWP_TEXT,      // stored as typed
  RWP_CHECK,     // trueText / falseText ("true" / "false" unless given)
  RWP_POSITION,  // the rule positions "first", "last", "before last"
  RWP_CHOICE,    // a drop-down list of the values of choices
  RWP_RADIO,     // a group of radio buttons, one per value
  RWP_TRACK,     // radio buttons whose values are entries of a setup list
};

struct RwPropBinding {
  const char *key;
  int control;  // edit, check box, list or the first radio button
  RwPropKind kind;
  // Numbers: the range the typed value must lie in (checked when low <= high),
  // and the spin control with the range its arrows cover.
  int low = 0, high = -1;
  int spin = 0, spinLow = 0, spinHigh = 0;
  // Radio groups and track choices: the stored values in button order, and
  // the buttons (the first is control).
  const char *const *values = nullptr;
  const int *buttons = nullptr;
  int count = 0;
  // Radio groups: the button an absent or unknown value selects (-1: none).
  int defaultIndex = -1;
  // Check boxes: the stored texts and the state of an absent key.
  const char *trueText = nullptr, *falseText = nullptr;
  int absentChecked = 0;
  // Drop-down lists: their rows.
  const NxxValueChoice *choices = nullptr;
  // Track choices: the setup list that holds the entries; a drop-down list
  // without rows of its own: the setup list whose elements are its rows.
  const char *menu = nullptr;
  // Extra exchange flags (NXX_REQUIRED) and the label named in a failure.
  DWORD flags = 0;
  int label = 0;
  // Written into the properties when the page is filled and the key is
  // absent or empty.
  const char *fillDefault = nullptr;
  // Exchanged only when an encryption-methods set is loaded.
  int onlyWithEncryption = 0;
  // Read first as a plain integer of 0..high (the framework's prompts).
  int integerFirst = 0;
  // What an absent key shows (an edit's text, "0"/"1" for a check box, the
  // list's text, the checked button's index for radios; null: it depends on
  // the setup) and what the key holds once the page was filled and saved
  // untouched (null: it stays absent).
  const char *absentShows = "";
  const char *absentSaves = nullptr;
};

struct RwPropTable {
  const RwPropBinding *rows;
  int count;
};

// The tables of the plain pages.
extern const RwPropTable kRwSecurityPolicyBindings;
extern const RwPropTable kRwServicesBindings;
extern const RwPropTable kRwLoggingBindings;
extern const RwPropTable kRwAuthFilesBindings;
extern const RwPropTable kRwOpenshieldBindings;
extern const RwPropTable kRwLoadsteerBindings;
extern const RwPropTable kRwRoutersBindings;
// The text keys of the Security Servers page.
extern const RwPropTable kRwSecServersBindings;
// The HTTP server definition (its own set, not the properties).
extern const RwPropTable kRwHttpServerBindings;
// LDAP, High Availability, IP Pool NAT and Desktop Security.
extern const RwPropTable kRwLdapBindings;
extern const RwPropTable kRwHighAvailabilityBindings;
extern const RwPropTable kRwIpPoolNatBindings;
extern const RwPropTable kRwDesktopSecurityBindings;
// The rule positions of the implied rules.
extern const NxxValueChoice kRwRulePositions[];

// Exchanges one row. Loading a track choice disables each button whose value
// the setup list lacks: that choice could never be stored.
void RwExchangeBinding(CNxDataExchange &x, const RwPropBinding &row);
// Every row of a table in order; a failing row ends the exchange.
void RwExchangeBindings(CNxDataExchange &x, const RwPropTable &table);
// The row of a key, or null.
const RwPropBinding *RwFindBinding(const RwPropTable &table, const char *key);
// The setup list of track choices (null when the setup lacks it).
NxSet *RwTrackMenu(const char *menu);
