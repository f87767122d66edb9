// The resources of the IKE shared secrets dialog.
#pragma once

enum : unsigned {
  IDD_SHARED_SECRETS = 427,
  IDC_SECRETS_LIST = 279,
  IDC_SECRETS_EDIT = 1182,
  IDC_SECRETS_REMOVE = 1183,
  IDC_SECRETS_GROUP = 292,
  IDC_SECRETS_LABEL = 281,
  IDC_SECRETS_TEXT = 1283,
  IDC_SECRETS_SET = 291,

  IDS_SECRETS_LOCAL_MODE = 255,
  IDS_SECRETS_SELECT = 61730,
  IDS_SECRETS_BAD = 213,
  IDS_SECRETS_NOT_SET = 229,
  IDS_SECRETS_PEER = 61729,
  IDS_SECRETS_SECRET = 61725,
};

// Adds them unless a table already has them. Once or more per process.
void RwAddSharedSecretResources();
