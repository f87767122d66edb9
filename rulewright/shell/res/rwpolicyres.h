// The whole-policy commands' resources: the Save As, New Policy, New
// Security Policy, helper choice and Rename Policy dialogs and their texts.
#pragma once

enum : unsigned {
  IDD_SAVE_RULEBASE_AS = 304,
  IDD_NEW_POLICY = 469,
  IDD_NEW_SECURITY_POLICY = 217,
  IDD_NEW_POLICY_METHOD = 1463,
  IDD_RENAME_POLICY = 218,

  IDC_POLICY_NAME_EDIT = 1097,
  IDC_NEW_POLICY_NAME = 377,
  IDC_POLICY_KIND_SECURITY = 378,
  IDC_POLICY_KIND_BANDWIDTH = 379,
  IDC_POLICY_KIND_COMPRESSION = 380,
  IDC_HELPER_WIZARD = 381,
  IDC_HELPER_TEMPLATE = 382,
  IDC_HELPER_EMPTY = 383,
  IDC_METHOD_WIZARD = 327,
  IDC_METHOD_TEMPLATE = 328,
  IDC_METHOD_EMPTY = 329,

  IDS_POLICY_NAME_TAKEN = 251,
  IDS_POLICY_KIND_NONE = 252,
  IDS_POLICY_NAME_EMPTY = 253,
  IDS_POLICY_NAME_TOO_LONG = 61815,

  // What a Refresh that did not go through says, and a late answer to it.
  IDS_RELOAD_REFUSED = 63100,
  IDS_RELOAD_UNANSWERED = 63101,
  IDS_RELOAD_LATE_ANSWERED = 63102,
  IDS_RELOAD_LATE_REFUSED = 63103,
  IDS_RELOAD_KIND_LOST = 63104,
  IDS_RELOAD_KIND_KEPT = 63192,
};

// Adds them unless a table already has them. Once or more per process.
void RwAddPolicyResources();
