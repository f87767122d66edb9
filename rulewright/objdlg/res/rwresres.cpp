/*
 * Registers the message texts and dialog layouts of the URI, SMTP and FTP resource editors, so
 * that dialog code can reach them by id. Constant tables hold the data: shared style sets feed the
 * control rows, macros turn the row arrays into templates, and one function at the end hands both
 * kinds of table to the platform. The layouts follow Win32 dialog conventions, where array order
 * is also tab order, a label's & letter moves focus to the control after it, and WS_GROUP starts a
 * radio group. That makes row order part of the behaviour, not just style. The registering
 * function looks for one known string and one known template first, so later calls add nothing.
 */
#include "objdlg/res/rwresres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// The texts are mostly complaints about one named field, so a check that fails on, say, the
// translated recipient can report exactly that field and not the whole page. IDS_SMTP_ADD_PARTIAL
// and IDS_FTP_BACKSLASH are worded as questions and need a yes or no answer from the user, unlike
// the plain errors around them. Neighbouring literals join into one string, so a split line needs
// its own space at the break, and '\\' shows as a single backslash.
const NxStringResource kStrings[] = {
    {IDS_URI_DEFINITION, "URI Definition"},
    {IDS_SMTP_DEFINITION, "SMTP Definition"},
    {IDS_FTP_DEFINITION, "FTP Definition"},
    {IDS_URI_NO_FILE, "No file was imported"},
    {IDS_URI_NO_UFP_SERVER, "No UFP server was selected"},
    {IDS_FTP_NO_METHOD, "You must select GET or PUT or both"},
    {IDS_URI_NO_CONNECTION_METHOD, "You must select at least one Connection Method"},
    {IDS_URI_TUNNEL_FILE,
     "You have selected \"File\" as the specification method, and also selected \"Tunneling\" as a connection "
     "method.\nNotice that when the tunneling mode is used, only the server name and port are matched.\nThe URL "
     "is not available for inspection.\nTherefore, if your file contains URLs in addition to host names and "
     "ports,\n it should not be used in this resource.\nWhen using the tunneling mode, an attempt to match the "
     "URL \nmay result in an INCORRECT match."},
    {IDS_URI_TUNNEL_UFP,
     "You have selected \"UFP\" as the specification method, and also selected \"Tunneling\" as a connection "
     "method.\nNotice that when the tunneling mode is used, only the server name and port are matched.\nThe URL "
     "is not available for inspection.\nTherefore, if your UFP server contains URLs in addition to host names "
     "and ports,\n it should not be used in this resource.\nWhen using the tunneling mode, an attempt to match "
     "the URL \nmay result in an INCORRECT match."},
    {IDS_URI_HOST_INVALID, "Host field is invalid"},
    {IDS_URI_PATH_INVALID, "Path field is invalid"},
    {IDS_URI_QUERY_INVALID, "Query field is invalid"},
    {IDS_URI_METHOD_OTHER_INVALID, "Methods other field is invalid"},
    {IDS_URI_SCHEME_OTHER_INVALID, "Schemes other field is invalid"},
    {IDS_URI_HOST_UPPER, "Host field should not include capital letters"},
    {IDS_PATH_UPPER, "Path field should not include capital letters"},
    {IDS_NO_CVP_SERVER, "You must select a CVP Server"},
    {IDS_SMTP_MAIL_SERVER_INVALID, "Mail Server field is invalid"},
    {IDS_SMTP_ERROR_SERVER_INVALID, "Error Handling Server field is invalid"},
    {IDS_SMTP_SENDER_INVALID, "Sender field is invalid"},
    {IDS_SMTP_SENDER_LEADING, "Leading spaces in Sender field are not allowed"},
    {IDS_SMTP_RECIPIENT_LEADING, "Leading spaces in Recipient field are not allowed"},
    {IDS_SMTP_RECIPIENT_INVALID, "Recipient field is invalid"},
    {IDS_SMTP_SENDER_FROM_INVALID, "Sender original field is invalid"},
    {IDS_SMTP_SENDER_TO_INVALID, "Sender translated field is invalid"},
    {IDS_SMTP_RECIPIENT_FROM_INVALID, "Recipient original field is invalid"},
    {IDS_SMTP_RECIPIENT_TO_INVALID, "Recipient translated field is invalid"},
    {IDS_SMTP_FIELD_INVALID, "Field field is invalid"},
    {IDS_SMTP_CONTENTS_FROM_INVALID, "Contents original field is invalid"},
    {IDS_SMTP_CONTENTS_TO_INVALID, "Contents translated field is invalid"},
    {IDS_SMTP_SENDER_UNBALANCED, "Sender fields are not balanced"},
    {IDS_SMTP_RECIPIENT_UNBALANCED, "Recipient fields are not balanced"},
    {IDS_SMTP_FIELD_UNBALANCED, "The Field/Contents fields are not balanced"},
    {IDS_SMTP_STRIP_MIME_INVALID, "Strip MIME field is invalid"},
    {IDS_SMTP_ADD_PARTIAL,
     "When CVP server is used it is recommended to strip MIME of type 'message/partial' \n\n Do you want to add "
     "'message/partial'."},
    {IDS_FTP_PATH_INVALID, "Path field is invalid"},
    {IDS_FTP_BACKSLASH,
     "Warning: Backslash ('\\') cannot be used as a path separator. \n\nUse slash ('/') in this case.\n\nBackslash "
     "can be used for quoting special characters.\n\nKeep your current definition ?"},
};

// ES_AUTOHSCROLL lets text run past the visible width; without it an edit control stops taking
// characters once the box is full.
constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
// CBS_DROPDOWNLIST rules out typed values. CBS_OWNERDRAWFIXED without CBS_HASSTRINGS means that
// the entries carry data rather than text, so the dialog code has to paint them.
constexpr DWORD kColorCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP;
// Same as the color style plus a scroll bar, for object lists whose length is not known in
// advance.
constexpr DWORD kObjCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP;
// The automatic kind flips its own tick on a click, so the dialog only has to read the state.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Use this for the first button of a set. WS_GROUP ends the set before it, and the single tab stop
// means Tab enters the set once while the arrow keys move inside it.
constexpr DWORD kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
// For the second and later buttons of a set. They must follow their kFirstRadio row directly in
// the array, or they join whichever group is open at that point.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;

// The two radio sets are kept apart only by kFirstRadio on Wild Cards; with kRadio there, picking
// a specification type would clear the track choice. Connection methods are check boxes because
// several may apply together. Access letters are unique on the page, which explains marks such as
// Tunnel&ing and Non&e: N, C, T and P are already taken. A combo's height includes its dropped
// list, so the color combo at y 48 with height 100 does not cover the groups at y 68.
const NxDlgItem kUriGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 50, 10},
    {IDC_URI_NAME, NX_CTL_EDIT, "", kEdit, 65, 8, 130, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 30, 50, 10},
    {IDC_URI_COMMENT, NX_CTL_EDIT, "", kEdit, 65, 28, 195, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 50, 50, 10},
    {IDC_URI_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 65, 48, 80, 100},
    {IDC_STATIC, NX_CTL_BUTTON, "Connection Methods", BS_GROUPBOX, 10, 68, 120, 56},
    {IDC_URI_TRANSPARENT, NX_CTL_BUTTON, "&Transparent", kCheck, 18, 80, 100, 10},
    {IDC_URI_PROXY, NX_CTL_BUTTON, "&Proxy", kCheck, 18, 94, 100, 10},
    {IDC_URI_TUNNELING, NX_CTL_BUTTON, "Tunnel&ing", kCheck, 18, 108, 100, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "Exception Track", BS_GROUPBOX, 140, 68, 120, 56},
    {IDC_URI_TRACK_NONE, NX_CTL_BUTTON, "Non&e", kFirstRadio, 148, 80, 100, 10},
    {IDC_URI_TRACK_LOG, NX_CTL_BUTTON, "L&og", kRadio, 148, 94, 100, 10},
    {IDC_URI_TRACK_ALERT, NX_CTL_BUTTON, "&Alert", kRadio, 148, 108, 100, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "URI Match", BS_GROUPBOX, 10, 130, 250, 30},
    {IDC_STATIC, NX_CTL_STATIC, "Specification Type:", 0, 18, 143, 68, 10},
    {IDC_URI_SPEC_WILDCARDS, NX_CTL_BUTTON, "&Wild Cards", kFirstRadio, 90, 143, 60, 10},
    {IDC_URI_SPEC_FILE, NX_CTL_BUTTON, "&File", kRadio, 155, 143, 45, 10},
    {IDC_URI_SPEC_UFP, NX_CTL_BUTTON, "&UFP", kRadio, 205, 143, 45, 10},
};

// Rows run down one column of check boxes before starting the next, so Tab goes http, ftp, gopher
// and then mailto. The two group boxes mirror each other: 10 to 130 and 140 to 260, with the Other
// edit of each at the same height. Anything not offered as a check box is entered in those Other
// edits, which have their own messages for invalid text. Labels here have no access letters.
const NxDlgItem kUriWildCardItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Schemes", BS_GROUPBOX, 10, 6, 120, 92},
    {IDC_URI_HTTP, NX_CTL_BUTTON, "http", kCheck, 18, 18, 50, 10},
    {IDC_URI_FTP, NX_CTL_BUTTON, "ftp", kCheck, 18, 32, 50, 10},
    {IDC_URI_GOPHER, NX_CTL_BUTTON, "gopher", kCheck, 18, 46, 50, 10},
    {IDC_URI_MAILTO, NX_CTL_BUTTON, "mailto", kCheck, 72, 18, 50, 10},
    {IDC_URI_NEWS, NX_CTL_BUTTON, "news", kCheck, 72, 32, 50, 10},
    {IDC_URI_WAIS, NX_CTL_BUTTON, "wais", kCheck, 72, 46, 50, 10},
    {IDC_STATIC, NX_CTL_STATIC, "Other:", 0, 18, 64, 30, 10},
    {IDC_URI_SCHEME_OTHER, NX_CTL_EDIT, "", kEdit, 50, 62, 72, 14},
    {IDC_STATIC, NX_CTL_BUTTON, "Methods", BS_GROUPBOX, 140, 6, 120, 92},
    {IDC_URI_GET, NX_CTL_BUTTON, "GET", kCheck, 148, 18, 50, 10},
    {IDC_URI_POST, NX_CTL_BUTTON, "POST", kCheck, 148, 32, 50, 10},
    {IDC_URI_HEAD, NX_CTL_BUTTON, "HEAD", kCheck, 202, 18, 50, 10},
    {IDC_URI_PUT, NX_CTL_BUTTON, "PUT", kCheck, 202, 32, 50, 10},
    {IDC_STATIC, NX_CTL_STATIC, "Other:", 0, 148, 64, 30, 10},
    {IDC_URI_METHOD_OTHER, NX_CTL_EDIT, "", kEdit, 180, 62, 72, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Host:", 0, 10, 110, 40, 10},
    {IDC_URI_HOST, NX_CTL_EDIT, "", kEdit, 55, 108, 205, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Path:", 0, 10, 128, 40, 10},
    {IDC_URI_PATH, NX_CTL_EDIT, "", kEdit, 55, 126, 205, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Query:", 0, 10, 146, 40, 10},
    {IDC_URI_QUERY, NX_CTL_EDIT, "", kEdit, 55, 144, 205, 14},
};

// The CVP choice is one radio set of none, read only or read/write, and the server combo comes
// before it in tab order. IDC_URI_MAGIC starts hidden through NXS_HIDDEN but still exists as a
// control, so code can read or show it by id. Its place at x 185 is clear of the server combo,
// which ends at 55 + 120 = 175.
const NxDlgItem kUriActionItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Replacement &Uri:", 0, 10, 10, 62, 10},
    {IDC_URI_REDIRECT, NX_CTL_EDIT, "", kEdit, 75, 8, 185, 14},
    {IDC_STATIC, NX_CTL_STATIC, "HTML Weeding:", 0, 10, 30, 80, 10},
    {IDC_URI_STRIP_SCRIPT, NX_CTL_BUTTON, "Strip Script &Tags", kCheck, 18, 42, 110, 10},
    {IDC_URI_STRIP_APPLET, NX_CTL_BUTTON, "Strip &Applet Tags", kCheck, 18, 56, 110, 10},
    {IDC_URI_STRIP_ACTIVEX, NX_CTL_BUTTON, "Strip Active&X Tags", kCheck, 18, 70, 110, 10},
    {IDC_STATIC, NX_CTL_STATIC, "Response Scanning:", 0, 140, 30, 100, 10},
    {IDC_URI_BLOCK_JAVA, NX_CTL_BUTTON, "&Block JAVA Code", kCheck, 148, 42, 100, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "CVP", BS_GROUPBOX, 10, 88, 250, 62},
    {IDC_STATIC, NX_CTL_STATIC, "&Server:", 0, 18, 102, 35, 10},
    {IDC_URI_CVP_SERVER, NX_CTL_COMBOBOX, "", kObjCombo, 55, 100, 120, 80},
    {IDC_URI_CVP_NONE, NX_CTL_BUTTON, "&None", kFirstRadio, 18, 120, 70, 10},
    {IDC_URI_CVP_READ, NX_CTL_BUTTON, "&Read Only", kRadio, 92, 120, 70, 10},
    {IDC_URI_CVP_WRITE, NX_CTL_BUTTON, "Read/&Write", kRadio, 166, 120, 70, 10},
    {IDC_URI_MAGIC, NX_CTL_EDIT, "", kEdit | NXS_HIDDEN, 185, 100, 60, 14},
};

// The notify check box carries WS_GROUP to close the track radio set before it; without that, the
// arrow keys could run from Alert into the check box. Labels are wider than on the URI page to fit
// the error server caption, which moves the fields to x 90.
const NxDlgItem kSmtpGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 75, 10},
    {IDC_SMTP_NAME, NX_CTL_EDIT, "", kEdit, 90, 8, 120, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 30, 75, 10},
    {IDC_SMTP_COMMENT, NX_CTL_EDIT, "", kEdit, 90, 28, 170, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 50, 75, 10},
    {IDC_SMTP_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 90, 48, 80, 100},
    {IDC_STATIC, NX_CTL_STATIC, "&Mail Server:", 0, 10, 70, 75, 10},
    {IDC_SMTP_MAIL_SERVER, NX_CTL_EDIT, "", kEdit, 90, 68, 170, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Error &Handling Server:", 0, 10, 90, 78, 10},
    {IDC_SMTP_ERROR_SERVER, NX_CTL_EDIT, "", kEdit, 90, 88, 170, 14},
    {IDC_STATIC, NX_CTL_BUTTON, "Exception Track", BS_GROUPBOX, 10, 108, 120, 52},
    {IDC_SMTP_TRACK_NONE, NX_CTL_BUTTON, "Non&e", kFirstRadio, 18, 120, 100, 10},
    {IDC_SMTP_TRACK_LOG, NX_CTL_BUTTON, "L&og", kRadio, 18, 133, 100, 10},
    {IDC_SMTP_TRACK_ALERT, NX_CTL_BUTTON, "&Alert", kRadio, 18, 146, 100, 10},
    {IDC_SMTP_NOTIFY, NX_CTL_BUTTON, "Notify &Sender On Error", kCheck | WS_GROUP, 140, 120, 115, 10},
};

// Both edits stand alone here, while the first action page uses original and new pairs for the
// same two addresses.
const NxDlgItem kSmtpMatchItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Sender:", 0, 10, 12, 50, 10},
    {IDC_SMTP_MATCH_FROM, NX_CTL_EDIT, "", kEdit, 65, 10, 195, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Recipient:", 0, 10, 34, 50, 10},
    {IDC_SMTP_MATCH_TO, NX_CTL_EDIT, "", kEdit, 65, 32, 195, 14},
};

// Each rule is an original edit, an arrow and a replacement edit. The first two rows share their
// columns: 55 to 145, then 166 to 256. The third row has to fit a field name as well, so its edits
// are narrower, but it still ends at 190 + 66 = 256. The "not balanced" messages belong to these
// pairs, so keep both halves of a pair together when moving rows.
const NxDlgItem kSmtpAction1Items[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Rewriting Rules", BS_GROUPBOX, 6, 6, 258, 84},
    {IDC_STATIC, NX_CTL_STATIC, "Sender:", 0, 12, 22, 40, 10},
    {IDC_SMTP_FROM_ORIGINAL, NX_CTL_EDIT, "", kEdit, 55, 20, 90, 14},
    {IDC_STATIC, NX_CTL_STATIC, "-->", 0, 150, 22, 14, 10},
    {IDC_SMTP_FROM_NEW, NX_CTL_EDIT, "", kEdit, 166, 20, 90, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Recipient:", 0, 12, 42, 40, 10},
    {IDC_SMTP_TO_ORIGINAL, NX_CTL_EDIT, "", kEdit, 55, 40, 90, 14},
    {IDC_STATIC, NX_CTL_STATIC, "-->", 0, 150, 42, 14, 10},
    {IDC_SMTP_TO_NEW, NX_CTL_EDIT, "", kEdit, 166, 40, 90, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Field:", 0, 12, 62, 40, 10},
    {IDC_SMTP_FIELD, NX_CTL_EDIT, "", kEdit, 55, 60, 40, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Contents:", 0, 98, 62, 32, 10},
    {IDC_SMTP_CONTENTS_ORIGINAL, NX_CTL_EDIT, "", kEdit, 131, 60, 40, 14},
    {IDC_STATIC, NX_CTL_STATIC, "-->", 0, 174, 62, 14, 10},
    {IDC_SMTP_CONTENTS_NEW, NX_CTL_EDIT, "", kEdit, 190, 60, 66, 14},
};

// Two radio sets follow one another, and kFirstRadio on 8-bit keeps the character choice from
// clearing the CVP choice. The size limit is entered in KB: the unit is a separate label at x 190,
// just past the edit's right edge at 185, and is not part of the edit's text.
const NxDlgItem kSmtpAction2Items[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Strip &MIME of Type:", 0, 10, 12, 95, 10},
    {IDC_SMTP_STRIP_MIME, NX_CTL_EDIT, "", kEdit, 110, 10, 150, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Don't Accept Mail Larger Than:", 0, 10, 32, 110, 10},
    {IDC_SMTP_MAXSIZE, NX_CTL_EDIT, "", kEdit, 125, 30, 60, 14},
    {IDC_STATIC, NX_CTL_STATIC, "KB", 0, 190, 32, 20, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "CVP", BS_GROUPBOX, 10, 50, 250, 56},
    {IDC_STATIC, NX_CTL_STATIC, "&Server:", 0, 18, 64, 35, 10},
    {IDC_SMTP_CVP_SERVER, NX_CTL_COMBOBOX, "", kObjCombo, 55, 62, 120, 80},
    {IDC_SMTP_CVP_NONE, NX_CTL_BUTTON, "&None", kFirstRadio, 18, 84, 70, 10},
    {IDC_SMTP_CVP_READ, NX_CTL_BUTTON, "&Read Only", kRadio, 92, 84, 70, 10},
    {IDC_SMTP_CVP_WRITE, NX_CTL_BUTTON, "Read/&Write", kRadio, 166, 84, 70, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "Allowed Chars", BS_GROUPBOX, 10, 112, 250, 30},
    {IDC_SMTP_8BIT, NX_CTL_BUTTON, "&8-bit", kFirstRadio, 18, 125, 60, 10},
    {IDC_SMTP_7BIT, NX_CTL_BUTTON, "&7-bit (no CTRL chars)", kRadio, 92, 125, 110, 10},
};

// The first three rows match the URI general page in position, so the editors look alike. The
// track set is the last thing on the page and needs no closing WS_GROUP.
const NxDlgItem kFtpGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 50, 10},
    {IDC_FTP_NAME, NX_CTL_EDIT, "", kEdit, 65, 8, 130, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 30, 50, 10},
    {IDC_FTP_COMMENT, NX_CTL_EDIT, "", kEdit, 65, 28, 195, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 50, 50, 10},
    {IDC_FTP_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 65, 48, 80, 100},
    {IDC_STATIC, NX_CTL_BUTTON, "Exception Track", BS_GROUPBOX, 10, 70, 120, 52},
    {IDC_FTP_TRACK_NONE, NX_CTL_BUTTON, "Non&e", kFirstRadio, 18, 82, 100, 10},
    {IDC_FTP_TRACK_LOG, NX_CTL_BUTTON, "L&og", kRadio, 18, 95, 100, 10},
    {IDC_FTP_TRACK_ALERT, NX_CTL_BUTTON, "&Alert", kRadio, 18, 108, 100, 10},
};

// GET and PUT are check boxes so that both can be on. Both can also be off, which is the case
// IDS_FTP_NO_METHOD describes. Path takes H as its access letter because P belongs to PUT.
const NxDlgItem kFtpMatchItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Pat&h:", 0, 10, 12, 30, 10},
    {IDC_FTP_PATH, NX_CTL_EDIT, "", kEdit, 45, 10, 215, 14},
    {IDC_STATIC, NX_CTL_BUTTON, "Methods", BS_GROUPBOX, 10, 32, 120, 44},
    {IDC_FTP_GET, NX_CTL_BUTTON, "&GET", kCheck, 18, 44, 60, 10},
    {IDC_FTP_PUT, NX_CTL_BUTTON, "&PUT", kCheck, 18, 58, 60, 10},
};

// The same CVP block as on the URI and SMTP action pages, moved up. In the three copies the combo
// sits 12 units below the top of its group box (8 to 20 here, 50 to 62 and 88 to 100 there), so a
// layout change should be made in all three.
const NxDlgItem kFtpActionItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "CVP", BS_GROUPBOX, 10, 8, 250, 56},
    {IDC_STATIC, NX_CTL_STATIC, "&Server:", 0, 18, 22, 35, 10},
    {IDC_FTP_CVP_SERVER, NX_CTL_COMBOBOX, "", kObjCombo, 55, 20, 120, 80},
    {IDC_FTP_CVP_NONE, NX_CTL_BUTTON, "&None", kFirstRadio, 18, 42, 70, 10},
    {IDC_FTP_CVP_READ, NX_CTL_BUTTON, "&Read Only", kRadio, 92, 42, 70, 10},
    {IDC_FTP_CVP_WRITE, NX_CTL_BUTTON, "Read/&Write", kRadio, 166, 42, 70, 10},
};

const NxDlgItem kQdUriItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 70, 10},
    {IDC_QD_URI_NAME, NX_CTL_EDIT, "", kEdit, 85, 8, 130, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&http://<hostname>/", 0, 10, 30, 72, 10},
    {IDC_QD_URI_PATH, NX_CTL_EDIT, "", kEdit, 85, 28, 175, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&mment:", 0, 10, 50, 70, 10},
    {IDC_QD_URI_COMMENT, NX_CTL_EDIT, "", kEdit, 85, 48, 175, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 70, 70, 10},
    {IDC_QD_URI_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 85, 68, 80, 100},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 92, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 140, 92, 50, 14},
};

// Gives an array and its row count as two initializers, so adding a row needs no other edit. It
// needs a real array: for a pointer the division would not give the row count. kSmtpMatchItems,
// for instance, becomes kSmtpMatchItems, 4.
#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
// WS_CHILD makes a page without a frame, for placing inside another window. The pages share one
// size, 270 by 165; the lowest boxes end at y 160, which leaves little room for another row.
#define NX_PAGE(id, caption, items) {id, caption, WS_CHILD, 0, 0, 270, 165, nullptr, 8, NX_ITEMS(items)}
// Captions such as General repeat across the editors, so a template has to be picked by its id.
// The row arrays have static storage, so the pointers kept here stay valid for the life of the
// process.
const NxDlgTemplate kTemplates[] = {
    NX_PAGE(IDD_URI_GENERAL, "General", kUriGeneralItems),
    NX_PAGE(IDD_URI_WILDCARD, "Match", kUriWildCardItems),
    NX_PAGE(IDD_URI_ACTION, "Action", kUriActionItems),
    NX_PAGE(IDD_SMTP_GENERAL, "General", kSmtpGeneralItems),
    NX_PAGE(IDD_SMTP_MATCH, "Match", kSmtpMatchItems),
    NX_PAGE(IDD_SMTP_ACTION1, "Action1", kSmtpAction1Items),
    NX_PAGE(IDD_SMTP_ACTION2, "Action2", kSmtpAction2Items),
    NX_PAGE(IDD_FTP_GENERAL, "General", kFtpGeneralItems),
    NX_PAGE(IDD_FTP_MATCH, "Match", kFtpMatchItems),
    NX_PAGE(IDD_FTP_ACTION, "Action", kFtpActionItems),
    {IDD_QD_URI, "URI for Traffic Control Definition", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0,
     270, 114, nullptr, 8, NX_ITEMS(kQdUriItems)},
};
#undef NX_PAGE
#undef NX_ITEMS

}  // namespace

// The two checks are independent, so strings that are already there do not keep the templates from
// being added, and the other way round. Call this before opening one of these dialogs or asking
// for one of the texts.
void RwAddResourceEditorResources()
{
  // One id stands for the whole table. It has to stay in kStrings: without it the check would not
  // turn true from this call, and later calls would go through the table again.
  if (!NxFindString(IDS_URI_DEFINITION))
    NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // Tests the last row of kTemplates as proof that the array went in as a whole. If that dialog is
  // ever dropped, choose another id from the array.
  if (!NxFindDialogTemplate(IDD_QD_URI))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
