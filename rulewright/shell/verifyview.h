// Verifying and viewing policies: the dialogs that ask which kinds (security
// with address translation, bandwidth, compression), the read-only text
// window, the security requests the server verifies or compiles a rule base
// with, and the rules document's Verify and View commands built on them.
#pragma once

#include "platform/qt/dialog.h"
#include "rules/editorhost.h"

class CNxRulesDoc;
class NxSet;

constexpr UINT IDD_VIEW_POLICY = 484;
constexpr UINT IDD_VERIFY_POLICY = 485;
constexpr UINT IDD_POLICY_TEXT = 486;
constexpr int IDC_KIND_SECURITY = 408, IDC_KIND_BANDWIDTH = 789, IDC_KIND_COMPRESSION = 380;
constexpr int IDC_POLICY_TEXT = 411;
// The status bar's word for a check that was aborted or closed before the
// server said how it went: never the success text of an earlier check.
constexpr UINT IDS_RULES_NOT_VERIFIED = 516;

// The text with a carriage return before every line feed that has none; a
// line feed at the very start stays bare.
CString ToCrLfText(const char *text);

// Which kinds to verify: ticks every available kind, OK only while one is.
class CVerifyPolicyDlg : public CDialog {
public:
  explicit CVerifyPolicyDlg(CWnd *parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  int m_kinds[3] = {0, 0, 0};  // security, bandwidth, compression

private:
  void UpdateOk();
};

// Which kind to view: the first available one is chosen at the start.
class CViewPolicyDlg : public CDialog {
public:
  explicit CViewPolicyDlg(CWnd *parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  int m_kind = -1;
};

// A policy as text, read-only.
class CPolicyTextDlg : public CDialog {
public:
  CPolicyTextDlg(const char *caption, CWnd *parent);
  BOOL OnInitDialog() override;
  // Enter closes the window wherever the focus is: its text is read-only,
  // so the key has nothing else to do there.
  BOOL PreTranslateMessage(MSG *msg) override;
  void DoDataExchange(CDataExchange *dx) override;
  // Adds text at the end, on screen too once the window shows.
  void AppendText(const char *text);
  CString m_caption;
  CString m_text;
};

// How a filter request ended.
enum {
  RW_FILTER_DONE = 0,
  RW_FILTER_FAILED = 1,        // ended unsuccessfully: text holds the server's error
  RW_FILTER_CLOSED = 2,        // the wait was closed while the operation ran
  RW_FILTER_ABORTED = 3,
  RW_FILTER_NO_SESSION = 4,
  RW_FILTER_NOT_SAVED = 5,     // the objects' save was refused: the request was not sent
  RW_FILTER_SAVE_UNKNOWN = 6,  // the objects' save got no answer: not sent either
  RW_FILTER_UNKNOWN = 7,       // the request or its abort got no answer: what the server did is not known
  RW_FILTER_REFUSED = 8,       // the server refused the request: nothing was checked; text holds its reason
};

// Sends the objects, then the filter request of the kind, and waits for the
// operation. ruleBase (renamed to "" with its name under "rulename"),
// targets and info go into the body (not taken). Returns an RW_FILTER_
// outcome.
int RunFilterOperation(CString &text, int kind, NxSet *ruleBase, NxSet *targets, NxSet *info);
// RunFilterOperation, then its text in the report window (error or success
// caption of the kind); an outcome without a text to show is said in a box;
// local mode says it is not supported.
void RunFilterReport(int kind, NxSet *ruleBase, NxSet *targets, NxSet *info);

class CNxObjectStore;
// Sends the store's objects; while there are changes to send, a status
// window shows the progress. 1 when sent or nothing to send.
int SendObjectsShowingProgress(CNxObjectStore *store);

// The rules document's Verify and View commands and whether they are offered.
void VerifyPolicies(CNxRulesDoc *doc);
void ViewPolicy(CNxRulesDoc *doc);
BOOL CanVerifyPolicies();
BOOL CanViewPolicy();

// Templates 484, 485, 486 and the texts of these commands.
void RwAddVerifyViewResources();
