// The status document: which modules exist (from the server's candidate
// list), the last firewall status of each as a component-status object (so
// that transitions are detected and reported), the module status table that
// feeds the views, the transition and update settings, the notification
// handlers of the status answers, and the count of status requests whose
// final "operation-done" has not come yet.
#pragma once

#include <memory>
#include <string>
#include <functional>
#include <unordered_map>
#include <vector>

#include "nodeboard/sscompstat.h"
#include "nodeboard/ssmodtable.h"
#include "platform/qt/document.h"

class CNxObject;
class CNxNotifyHandler;
class CNxUpdateDataHandler;
class CWnd;
class CSsSelectModulesDlg;

// One module of the module list.
struct CSsModuleEntry {
  CNxObject *object = nullptr;  // the module's network object in the store
  int updated = 1;              // takes part in full status requests
  int shown = 1;                // set through CSsDoc::SetEntryShown
  CString name;
};

// What the document needs of the program around it (the application, the
// view); the program installs one, tests install their own.
class CSsDoc;

class CSsDocHost {
public:
  virtual ~CSsDocHost() = default;
  virtual int IsConnected() { return 1; }
  // The connection closed ("AppOnCloseSocket").
  virtual void OnServerDisconnected() {}
  virtual CString ServerName() { return CString(); }
  // The table took a new module list: the view applies the products and
  // rebuilds its columns and rows.
  virtual void ModulesLoaded() {}
  // One module's display row changed (a "product-info").
  virtual void ModuleRowChanged(int row) { (void)row; }
  // The first status request went out / the last one was answered.
  virtual void FetchBusy() {}
  virtual void FetchIdle() {}
  virtual void StartAutoUpdate() {}
  // The window that the object-update handler posts its command to.
  virtual CWnd *UpdateWindow() { return nullptr; }
  // Shown flags changed outside the view (a settings file): the rows follow.
  virtual void ShownChanged() {}
  // A dialog of the document closed: the keyboard goes back to the list.
  virtual void FocusList() {}
  // The document is being destroyed: whoever holds it lets go.
  virtual void DocumentGone(CSsDoc *doc) { (void)doc; }
  // The default settings file, read at start-up and written at the end.
  virtual CString SettingsFile();
  // The folder Open and Save As start in ("": the dialogs' own choice).
  virtual CString SettingsFolder() { return CString(); }
};

// One row of the action choice table: a setting value and its label's string id.
struct CSsActionChoice {
  const char *value;
  UINT label;
};
constexpr int kSsActionChoiceCount = 5;
const CSsActionChoice *SsActionChoices();

class CSsDoc : public CDocument {
  DECLARE_DYNCREATE(CSsDoc)
public:
  CSsDoc();
  ~CSsDoc() override;

  void SetHost(CSsDocHost *host) { m_host = host ? host : &m_defaultHost; }
  CSsDocHost *Host() const { return m_host; }

  void Start();
  // The connection's close reaches OnConnectionClosed from now on (Start
  // does this first, unless the program did it before).
  void HearClose();
  // The start's module list, as the server's "candidates" give it: the
  // table's records and one entry per module the store knows.
  void TakeCandidates(NxSet *candidates);
  void ReloadModules();
  // After the program logged in again: the new connection has none of the
  // old one's subscriptions, so the object-store updates and the alerts are
  // asked for again at once; the modules are reloaded once no window
  // stands (as a notice's reload is), not from under an open one.
  void ReloadAfterReconnection();
  void OnOperationDone(NxSet *notification);
  void OnProductInfo(NxSet *notification);
  void OnConnectionClosed();
  // "fetch-product-statuses" for the given module set, or for every due module.
  void RequestStatuses(NxSet *moduleSet, int async);

  static int FindStateClass(const char *state);
  static int FindTransitionClass(const char *text);
  void DetectTransition(const char *before, const char *after, const char *module);
  void FireTransition(const char *action, const char *before, const char *after, const char *module);

  CSsCompStat *FindComponentStatus(const char *name) const;
  int ShownIndex(const char *name);
  CSsModuleEntry *ShownEntry(int index);
  CSsModuleEntry *FindEntry(const char *name) const;
  // Shown flags change through here: the positions among the shown modules
  // are kept for the views' hints.
  void SetEntryShown(CSsModuleEntry *entry, int shown);

  int OutstandingFetches() const { return m_outstanding; }
  // The installed-product picture's size, and one status line's: as wide as
  // string 130 and as high as that text or the refused picture.
  CSize InstalledBitmapSize() const { return m_installedSize; }
  CSize StatusLineSize() const { return m_statusLineSize; }
  int ComponentStatusCount() const { return int(m_compStats.size()); }
  CSsCompStat *ComponentStatus(int i) const { return m_compStats[size_t(i)]; }
  const std::vector<CSsModuleEntry *> &Modules() const { return m_modules; }
  CSsModuleTable &Table() { return m_table; }

  // The settings file. Save: 1 when written (or nothing to write in local
  // mode); the file is replaced whole or not at all. Load: 1 when read.
  int SaveSettings(const char *path);
  int LoadSettings(const char *path);
  // The settings as SaveSettings writes them, in the file's text.
  std::string SettingsText();
  // The default settings file written as the session leaves them, however
  // the program ends while connected (its signal's hand-off writes it
  // before anything else, so that an end the bounds force finds it
  // written). Nothing is written before the start read the file in, nor
  // after a start cut short before its modules were listed: that would put
  // the session's defaults over the person's choices. While the connection
  // is out nothing is written either (the module list may be one the outage
  // emptied): the file holds the settings as they stood when it went, written
  // then. False when a write failed, or when settings changed since the
  // close were not kept (standard error says which, and why).
  bool WriteSessionSettings();
  // The window's close: the session's settings written, and a failure told.
  void OnCloseDocument() override;
  // kind 0: the updated flag, kind 1: the shown flag of the module so named.
  void SetModuleFlag(int kind, const char *name, int value);
  // The module-selection dialog open on the document (refilled when the
  // module list changes), or null.
  CSsSelectModulesDlg *m_selectDlg = nullptr;
  // The Options dialog while it is open.
  CDialog *m_optionsDlg = nullptr;
  void RefillSelectDialog();
  // Options (32805), Open (57601), Save (57603) and Save As (57604).
  afx_msg void OnOptions();
  afx_msg void OnOpen();
  afx_msg void OnSave();
  afx_msg void OnSaveAs();

  CSsModuleTable m_table;
  CString m_actions[kSsTransitionCount];
  CString m_settingsPath;
  int m_autoInterval = 1;
  int m_autoEnabled = 0;
  int m_highAvailability = 0;

protected:
  afx_msg void OnUpdateStatus();
  afx_msg void OnUpdateUpdateStatus(CCmdUI *cmdUI);
  afx_msg void OnUpdateOptions(CCmdUI *cmdUI);
  afx_msg void OnTellDamaged();
  DECLARE_MESSAGE_MAP()

private:
  // "register-service" for the alerts, on every reload and login again.
  void subscribeAlerts();
  CSsDocHost m_defaultHost;
  CSsDocHost *m_host = &m_defaultHost;
  std::vector<CSsCompStat *> m_compStats;
  std::unordered_map<std::string, size_t> m_compIndex;  // module name -> position in m_compStats
  std::vector<CSsModuleEntry *> m_modules;
  std::unordered_map<std::string, size_t> m_entryIndex;  // module name -> first entry
  std::vector<size_t> m_shownEntries;                    // positions of the shown entries, rebuilt on demand
  std::unordered_map<std::string, int> m_shownPos;
  bool m_shownDirty = true;
  int m_outstanding = 0;
  // Refused "product-info" answers ("operation-ok" not "true"): those of the
  // fetches in flight, and those to tell in the one box posted when the last
  // of them ended. None are added while such a box stands open.
  int m_damagedInfos = 0;
  int m_damagedToTell = 0;
  bool m_damagedPosted = false;
  bool m_damagedBoxOpen = false;
  unsigned m_connection = 0;  // counts the lost connections
  // Gone with the document: a late answer that comes after it finds nothing to count.
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
  bool m_started = false;
  bool m_settingsRead = false;  // the start read the settings file over its whole module list
  // Whether the server ever gave the module list. Until it does, the hidden
  // and excluded modules the settings file names are kept as read, to be
  // written back and applied once the list comes: a refused or unanswered
  // listing must not cost the person those choices.
  bool m_listed = false;
  bool m_sessionWritten = false, m_sessionWriteOk = true;
  int m_settingsError = 0;  // why the last SaveSettings failed (errno)
  std::vector<std::string> m_unlistedFlags[2];  // kind 0: dont-update, kind 1: dont-show
  NxSet *settingsSet();  // the settings file's set, referenced
  // The settings as the close of the connection found them and wrote them
  // to the default file (empty: none written since the last connection),
  // and whether the end found them changed since (so not kept).
  std::string m_settingsAtClose;
  bool m_changedSinceClose = false;
  bool m_closeWriteFailed = false;
  void writeSettingsAtClose();
  void keepUnlistedFlag(int kind, const char *name);
  void applyUnlistedFlags();
  CSize m_installedSize{0, 0}, m_statusLineSize{0, 0};
  std::unique_ptr<CNxNotifyHandler> m_doneHandler, m_infoHandler, m_closeHandler;
  std::unique_ptr<CNxUpdateDataHandler> m_updateHandler;

  NxSet *getCandidates();
  void entriesChanged();
  bool dropModules(const std::function<bool(CSsModuleEntry *)> &leaves);
  void clearComponentStatuses();
  void setIdleText();
  // What a status answer changes, taken in once no window of the viewer stands.
  void takeStatuses(NxSet *result);
  void takeProductInfo(NxSet *notification);
  void holdStatus(std::function<void()> take);
  void lateStatusTaken();
  int m_statusesQueued = 0;  // statuses come and not yet taken in
  void tellDamagedInfos();
  void measureStatusLines();
};
