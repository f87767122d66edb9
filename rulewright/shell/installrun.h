// Installing and uninstalling the policy and the user database: which
// targets the server offers, the requests per policy kind, the anti-spoofing
// question for gateways, and the rules document's Install and Uninstall.
#pragma once

#include "platform/core/collections.h"

class CNxObject;
class CNxRouterNetObj;
class CNxRulesDoc;
class COperationReportDlg;
class NxSet;

// Fills list with the store's network objects the server names as targets of
// the operation (0 install, 1 uninstall, 2 user database); with show, runs the
// target list and returns 1 on OK (list: the ticked ones). Else 0.
int GetCandidates(int operation, CObList &list, int show);

// Saves the document when needed and lets the user tick the targets per
// policy kind; lists receives three new lists the caller deletes. 0 on
// Cancel or a failed save.
int SelectInstallTargets(int operation, CObList *lists[3]);

// Sends the install (0) or uninstall (1) requests for the three lists (the
// sent targets leave them); report (may be null) learns each request's seq.
// 0 when nothing was sent or the user stopped.
int RunInstall(int operation, CObList *lists[3], COperationReportDlg *report = nullptr);

// The user-database download (operation 2) to targets the user picks.
void RunTargetOperation(int operation, NxSet *ruleBase);

// Whether a gateway has an interface that accepts every address.
bool HasUnprotectedInterface(NxSet *set);
// 1: go on installing on the object; 2: the user stopped.
int ConfirmAntiSpoofing(CNxObject *object);

// Asks the login a router wants at install into copy (the request's copy of
// its set, which the caller wipes after sending): IDOK or IDCANCEL. The
// router pages install it; without one the router is skipped.
typedef int (*NxRouterLoginPrompt)(CNxRouterNetObj *router, NxSet *copy);
extern NxRouterLoginPrompt g_routerLoginPrompt;

// The rules document's Install and Uninstall and whether they are offered.
void InstallPolicies(CNxRulesDoc *doc);
void UninstallPolicies(CNxRulesDoc *doc);
int CanInstallPolicies();
// Install Database: the user-edit bit, a session, not the global policy.
int CanInstallUserDatabase();
