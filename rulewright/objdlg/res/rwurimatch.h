// The resources of the URI resource's File and UFP match pages: their
// templates, the caching texts and the messages of their checks.
#pragma once

// The two "nothing chosen" messages are the resource sheet's own (rwresres.h).
#include "objdlg/res/rwresres.h"

enum : unsigned {
  // File page.
  IDD_URI_FILE = 308,
  IDC_URI_IMPORT = 1293,
  IDC_URI_EXPORT = 1294,
  // UFP page.
  IDD_URI_UFP = 376,
  IDC_URI_UFP_SERVER = 151,
  IDC_URI_UFP_CATEGORIES = 152,
  IDC_URI_UFP_CACHING = 539,

  IDS_URI_FILE_TUNNELING = 231,
  IDS_URI_UFP_TUNNELING = 232,
  IDS_URI_LOCAL_MODE = 664,
  IDS_UFP_NO_CACHING = 61863,
  IDS_UFP_CACHE_SERVER = 61864,
  IDS_UFP_CACHE_CLIENT = 61856,
  IDS_UFP_CACHE_CLIENT_TWICE = 61857,
};

// Adds them unless a table already has them. Once or more per process.
void RwAddUriMatchResources();
