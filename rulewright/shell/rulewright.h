// The policy editor's application object: it owns the object store for the
// whole run, reads the command line, registers the document template, runs
// the login and connect loop, loads the objects database and the rule bases,
// and answers the hooks of the shared code.
#pragma once

#include <memory>

#include "common/registry.h"
#include "platform/qt/winapp.h"
#include "rules/editorhost.h"
#include "rules/model/rateunits.h"
#include "rules/model/rulemodelhost.h"
#include "shell/appconf.h"
#include "shell/cmdline.h"
#include "shell/policylock.h"

class CNxObjectStore;
class CNxSession;
class CUIDragManager;
class CNxRulesDoc;
class CMainFrame;
class CView;
class NxSet;

class CRulewrightApp : public CWinApp {
public:
  CRulewrightApp();
  ~CRulewrightApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // Parses the words and takes the password (main does this on argv before
  // the framework copies it, so that it can wipe the password word; without
  // that InitInstance does it on the framework's copy).
  void TakeCommandLine(const std::vector<std::string> &words);
  BOOL HasCommandLine() const { return m_commandLineTaken; }

  // The log-in and the loads of the store: 1 when done, 0 when they failed
  // (the exit code set), kLoginCut when the server closed the connection
  // during the loads (the session gone: the login dialog comes next).
  static constexpr int kLoginCut = -1;
  int ConnectAndLoad();
  // When the server closed the log-in's connection: the session goes, and
  // the next attempt asks the login dialog again. True then.
  bool ForgetLoginCutByClose();
  // Tells the person which part of the policy the server refused to send,
  // and why, before start-up ends.
  void ReportRefusedLoad();
  int ConnectToServer();
  int DoLogin();
  // A signal (SIGTERM, SIGINT, SIGHUP) ends the program as the kill message does,
  // asking nothing: open boxes and dialogs close, every loop unwinds, and
  // the frame closes at the end without the save question.
  void EndWithoutAsking();
  // Ends the program as Exit does, once no window, box or wait that the
  // call came from stands: their callers go on when they end, and use the
  // frame and its views.
  void CloseAllAndExit();
  void OnExitWhenUnwound();
  BOOL OnIdle(LONG count) override;

  // Accessors of the editor.
  int GetActivePolicyKind() const { return m_activePolicyKind; }
  void SetActivePolicyKind(int kind) { m_activePolicyKind = kind; }
  CAppConf &GetAppConf() { return m_appConf; }
  CRateUnitSettings &GetRateUnits() { return m_rateUnits; }
  int GetActiveRuleBaseIndex() const;
  DWORD GetActiveWritePermission() const;
  int GetActiveRuleTab() const { return m_activePolicyKind == 1 ? 1 : 0; }
  CNxRulesDoc *GetRulesDoc() const { return m_rulesDoc; }
  void SetRulesDoc(CNxRulesDoc *doc) { m_rulesDoc = doc; }
  CMainFrame *GetMainFrame() const { return m_mainFrame; }
  void SetMainFrame(CMainFrame *frame) { m_mainFrame = frame; }
  DWORD GetPolicyKindMask() const;
  void PushTargetStore(CNxObjectStore *store);
  void PopTargetStore();
  int IsTargetStoreActive() const { return m_targetStoreActive; }
  static void FormatNewGuid(CString &out) { RwFormatNewGuid(out); }

  // The current store (a pushed target store while one is active).
  CNxObjectStore *GetStore() const { return m_store; }
  CNxSession *GetSessionPtr() const { return m_session; }

  // What start-up and the login loop work with (tests read and set them).
  int m_globalRulesPresent = 0;
  int m_globalMode = 0;
  CString m_ruleBaseName;
  int m_loginDialogNeeded = 1;
  CString m_server;
  CString m_user;
  // Kept for the siblings started from here.
  NxSecret m_password;
  int m_readOnly = 0;
  CString m_accountName;
  CString m_displayTitle;
  int m_serverDisconnected = 0;
  CView *m_securityRuleView = nullptr;
  CView *m_adtrRuleView = nullptr;
  int m_reportConnectFailure = 0;
  // What the last attempt's "Cannot connect to server!" says, with its
  // reason (empty: the failure was told otherwise).
  CString m_connectFailure;
  NxExternalApp m_userApps[NX_EXTERNAL_APPS] = {};
  char m_startDirectory[4096] = {};
  // The folder of the local policy given with --policy (empty: none).
  CString m_policyDir;
  int m_hasPolicyDir = 0;
  // What the program ends with when start-up fails on a bad request.
  int m_exitCode = 0;
  bool m_endWithoutAsking = false;  // a signal ends the program (EndWithoutAsking)
  bool m_exitWhenUnwound = false;   // CloseAllAndExit's Exit waits for the loops to unwind (OnIdle posts it)
  CPolicyFolderLock m_folderLock;  // held while this editor may save the local folder

private:
  // The rule model asks the application for the global mode, the
  // global-rules flag, the active rule tab and the rate units.
  class ModelHost : public CRuleModelHost {
  public:
    explicit ModelHost(CRulewrightApp *app) : m_app(app) {}
    int IsGlobalPolicyMode() override { return m_app->m_globalMode; }
    int GetGlobalRulesLoaded() override { return m_app->m_globalRulesPresent; }
    void SetGlobalRulesLoaded(int loaded) override { m_app->m_globalRulesPresent = loaded; }
    int GetActiveRuleTab() override { return m_app->GetActiveRuleTab(); }
    CRateUnitSettings &GetRateUnits() override { return m_app->m_rateUnits; }

  private:
    CRulewrightApp *m_app;
  };

  // The rules and the object editors ask the application through the
  // editor host (rulewright.cpp).
  class EditorHost : public CEditorHost {
  public:
    explicit EditorHost(CRulewrightApp *app) : m_app(app) {}
    CNxObjectStore *GetStore() override { return m_app->GetStore(); }
    int IsTargetStoreActive() override { return m_app->IsTargetStoreActive(); }
    unsigned GetMode() override { return m_app->GetAppConf().GetMode(); }
    int IsGlobalMode() override { return m_app->m_globalMode; }
    CRateUnitSettings &GetRateUnits() override { return m_app->GetRateUnits(); }
    int GetActiveRuleBaseIndex() override { return m_app->GetActiveRuleBaseIndex(); }
    int GetActiveRuleTab() override { return m_app->GetActiveRuleTab(); }
    CString GetRuleBaseName() override { return m_app->m_ruleBaseName; }
    CNxRulesDoc *GetRulesDoc() override { return m_app->GetRulesDoc(); }
    void SetRulesDoc(CNxRulesDoc *doc) override { m_app->SetRulesDoc(doc); }
    int IsServerDisconnected() override { return m_app->m_serverDisconnected; }
    void SetServerDisconnected() override { m_app->m_serverDisconnected = 1; }
    void CloseAllAndExit() override { m_app->CloseAllAndExit(); }
    int HasActiveTabView() override;
    void StepTab(BOOL back) override;
    void RefreshTabs() override;
    void AddReportResources() override;
    int SendObjectsShowingProgress(CNxObjectStore *store) override;
    void RunFilterReport(int kind, NxSet *ruleBase, NxSet *targets, NxSet *info) override;

  private:
    CRulewrightApp *m_app;
  };

  CAppConf m_appConf;
  ModelHost m_modelHost{this};
  EditorHost m_editorHost{this};
  CNxObjectStore *m_store = nullptr;
  CNxObjectStore *m_savedStore = nullptr;
  CNxSession *m_session = nullptr;
  CUIDragManager *m_dragManager = nullptr;  // made by InitInstance, deleted at exit
  int m_targetStoreActive = 0;
  CRateUnitSettings m_rateUnits;
  CNxRulesDoc *m_rulesDoc = nullptr;
  CMainFrame *m_mainFrame = nullptr;
  int m_activePolicyKind = 0;
  BOOL m_commandLineTaken = FALSE;

  void ShowLockFailure(NxSet *reply);
  void AppendUserApplications();

protected:
  afx_msg void OnAppAbout();
  // Print Setup: the platform's print dialog, where the user picks the destination.
  afx_msg void OnFilePrintSetup();
  DECLARE_MESSAGE_MAP()
};

// The one application object (null before it is made and after it goes).
CRulewrightApp *RwGetApp();

// The shared code's message index mapped to the editor's string ids (248
// outside 0 to 12).
int RwGetAppMessageId(int index);
