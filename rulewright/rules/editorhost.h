// What the rules and the object editors ask of the program they run in: its
// store, its mode, the active rule base and tab, the rules document it shows,
// and the few things of the shell they start (the filter reports, the switch
// to the next tab, the end of the program). The application installs itself
// when it is made (RwSetEditorHost) and takes itself out when it goes, so
// that these areas never include the shell. Without a host they work on their
// own: no store, no rules document, nothing started.
#pragma once

#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"

class CNxObjectStore;
class CNxSession;
class CNxRulesDoc;
class CRateUnitSettings;
class NxSet;

// Permission bits of the store's permission word.
enum : DWORD {
  RW_PERM_USERS = 0x10,
  RW_PERM_SECURITY_READ = 0x40,
  RW_PERM_SECURITY_WRITE = 0x80,
  RW_PERM_BANDWIDTH_READ = 0x200,
  RW_PERM_BANDWIDTH_WRITE = 0x400,
  RW_PERM_COMPRESSION_READ = 0x1000,
  RW_PERM_COMPRESSION_WRITE = 0x2000,
  RW_PERM_EVERYTHING = 0x40000,
  RW_PERM_READ_ONLY_SET = 0x1240,
  RW_PERM_ALL = 0xFFFFFFFF,
};

// The policy kinds that exist for this run (tabs, menus, New sub-menus).
// All start set; the permission check after login and failed rule-base
// loads clear them.
extern int g_bSecurityPolicy;
extern int g_bBandwidthPolicy;
extern int g_bCompressionPolicy;

// Kinds of the server's filter reports (verify, view and import).
enum {
  NX_FILTER_VIEW = 0,
  NX_FILTER_VERIFY = 1,
  NX_FILTER_VIEW_ROUTERS = 2,
  NX_FILTER_VERIFY_ROUTERS = 3,
  NX_FILTER_IMPORT_ROUTERS = 4,
};

class CEditorHost {
public:
  virtual ~CEditorHost() = default;

  // The current store (a pushed target store while one is active).
  virtual CNxObjectStore *GetStore() = 0;
  virtual int IsTargetStoreActive() = 0;
  // The application mode word.
  virtual unsigned GetMode() = 0;
  virtual int IsGlobalMode() = 0;
  virtual CRateUnitSettings &GetRateUnits() = 0;
  // The policy kind of the active tab (0 security, 1 bandwidth, 2
  // compression) and its rule tab.
  virtual int GetActiveRuleBaseIndex() = 0;
  virtual int GetActiveRuleTab() = 0;
  // The rule base the command line asked for (empty: the default).
  virtual CString GetRuleBaseName() = 0;
  virtual CNxRulesDoc *GetRulesDoc() = 0;
  virtual void SetRulesDoc(CNxRulesDoc *doc) = 0;

  // The connection to the server is gone (said once); ends the program.
  virtual int IsServerDisconnected() = 0;
  virtual void SetServerDisconnected() = 0;
  virtual void CloseAllAndExit() = 0;

  // Whether the main tab view shows a view; moves to the next tab (or the
  // one before) and shows it.
  virtual int HasActiveTabView() = 0;
  virtual void StepTab(BOOL back) = 0;
  // The tabs take the names of the rule bases selected now.
  virtual void RefreshTabs() = 0;

  // The filter reports: their strings and windows, the objects sent first
  // (1 when sent or nothing to send), the report of the kind.
  virtual void AddReportResources() = 0;
  virtual int SendObjectsShowingProgress(CNxObjectStore *store) = 0;
  virtual void RunFilterReport(int kind, NxSet *ruleBase, NxSet *targets, NxSet *info) = 0;
};

// Installs the program's host (null: none). The caller keeps it.
void RwSetEditorHost(CEditorHost *host);
CEditorHost *RwGetEditorHost();
// The session while its server can still be asked: null without one and
// once the connection is gone, when the editor is left holding the work as
// a local one would. What needs the server is offered only with it.
CNxSession *RwServerSession();

// Shows a text, or a string-table text, through the store's current status handler.
void ShowStatusText(const char *text);
void ShowStatusMessage(UINT stringId);
// The text the editor last gave the status bar through the two above (a
// string's id shown gives its text).
CString RwStatusTextShown();

// A new GUID in its braced text form.
void RwFormatNewGuid(CString &out);
