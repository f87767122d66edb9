/*
 * Supplies the texts and the two page templates for matching a URI by an imported file or by a UFP
 * server. Strings shared with other pages are added where missing, the caching texts as one block,
 * and the templates whenever the ids don't lead to this file's own table. That last test compares
 * addresses, because another template may already hold the same id. Call it before the pages are
 * created, or they may be built from that other template.
 */
#include "objdlg/res/rwurimatch.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// The ids don't follow the order of the entries (61863, 61864, 61856, 61857), so a row number
// can't be turned into an id by adding.
const NxStringResource kStrings[] = {
    {IDS_UFP_NO_CACHING, "No caching"},
    {IDS_UFP_CACHE_SERVER, "UFP Server"},
    {IDS_UFP_CACHE_CLIENT, "Tunvara & Nexora (one request)"},
    {IDS_UFP_CACHE_CLIENT_TWICE, "Tunvara & Nexora (two requests)"},
};

// The URI resource's other pages show these too: added when missing.
const NxStringResource kShared[] = {
    {IDS_URI_NO_FILE, "No file was imported"},
    {IDS_URI_NO_UFP_SERVER, "No UFP server was selected"},
    {IDS_URI_FILE_TUNNELING,
     "You have selected \"File\" as the specification method, and also selected \"Tunneling\" as a connection "
     "method.\nNotice that when the tunneling mode is used, only the server name and port are matched.\nThe URL is "
     "not available for inspection.\nTherefore, if your file contains URLs in addition to host names and ports,\n "
     "it should not be used in this resource.\nWhen using the tunneling mode, an attempt to match the URL \nmay "
     "result in an INCORRECT match."},
    {IDS_URI_UFP_TUNNELING,
     "You have selected \"UFP\" as the specification method, and also selected \"Tunneling\" as a connection "
     "method.\nNotice that when the tunneling mode is used, only the server name and port are matched.\nThe URL is "
     "not available for inspection.\nTherefore, if your UFP server matches URLs in addition to host names and "
     "ports,\n it should not be used in this resource.\nWhen using the tunneling mode, an attempt to match the URL "
     "\nmay result in an INCORRECT match."},
    {IDS_URI_LOCAL_MODE, "\"Not supported in local mode\""},
};

constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

const NxDlgItem kFileItems[] = {
    {IDC_URI_IMPORT, NX_CTL_BUTTON, "Import", kButton, 16, 20, 50, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Import a URI specification file.", 0, 80, 16, 170, 8},
    {IDC_STATIC, NX_CTL_STATIC, "The file will be stored on the", 0, 80, 25, 170, 8},
    {IDC_STATIC, NX_CTL_STATIC, "Tunvara && Nexora management server.", 0, 80, 34, 170, 8},
    {IDC_URI_EXPORT, NX_CTL_BUTTON, "Export", kButton, 16, 72, 50, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Export a previously imported URI", 0, 80, 68, 170, 8},
    {IDC_STATIC, NX_CTL_STATIC, "specification file. The file will be copied", 0, 80, 77, 170, 8},
    {IDC_STATIC, NX_CTL_STATIC, "to the destination you specify.", 0, 80, 86, 170, 8},
};

// The server and category lists are owner-drawn without a HASSTRINGS style, so the control keeps
// item data, not text, and the page has to paint the rows. The caching list is an ordinary text
// list. Categories highlights one row at a time, as it has no multiple-selection style.
const NxDlgItem kUfpItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&UFP Server:", 0, 10, 10, 80, 8},
    {IDC_URI_UFP_SERVER, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 96, 8,
     150, 100},
    {IDC_STATIC, NX_CTL_STATIC, "U&FP caching control:", 0, 10, 28, 80, 8},
    {IDC_URI_UFP_CACHING, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 96, 26, 150, 80},
    {IDC_STATIC, NX_CTL_BUTTON, "&Categories:", BS_GROUPBOX, 10, 46, 240, 104},
    {IDC_URI_UFP_CATEGORIES, NX_CTL_LISTBOX, "",
     LBS_NOTIFY | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 18, 58, 224, 86},
};

#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
// The order is fixed: the function below expects File at index 0 and UFP at index 1. Swapped, its
// address test would fail on each call and add the table again.
const NxDlgTemplate kTemplates[] = {
    {IDD_URI_FILE, "Match", WS_CHILD, 0, 0, 260, 160, nullptr, 8, NX_ITEMS(kFileItems)},
    {IDD_URI_UFP, "Match", WS_CHILD, 0, 0, 260, 160, nullptr, 8, NX_ITEMS(kUfpItems)},
};
#undef NX_ITEMS

}  // namespace

// A test for mere presence would take a placeholder for the real page and leave this one out. If
// either id leads elsewhere, both templates are added together.
void RwAddUriMatchResources()
{
  NxAddMissingStrings(kShared, sizeof kShared / sizeof kShared[0]);
  // One caching text answers for all four, so they have to stay in the same table.
  if (!NxFindString(IDS_UFP_NO_CACHING))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The resource sheet may have put a placeholder under the same id.
  if (NxFindDialogTemplate(IDD_URI_FILE) != &kTemplates[0] || NxFindDialogTemplate(IDD_URI_UFP) != &kTemplates[1])
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
