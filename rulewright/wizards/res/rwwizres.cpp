/*
 * Describes the wizard pages and the template chooser as constant tables and registers them, with
 * their message texts, in the program's resource tables. Each array of NxDlgItem lists one
 * dialog's controls in dialog units; kTemplates ties each array to a dialog id, caption and size,
 * and kStrings ties string ids to texts. RwAddWizardResources hands both tables over, after the
 * common wizard resources, and must have run before a page or message is looked up by its id. The
 * macros keep the shared parts of the pages alike, so changing one moves or restyles the controls
 * on every page that uses it.
 */
#include "wizards/res/rwwizres.h"

#include "common/nxwiz.h"
#include "common/res/nxwizres.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/window.h"
#include "wizards/rbchooser.h"
#include "wizards/rbpages.h"

namespace {

// Every page: its picture at the left, its own controls right of it.
constexpr short X = NX_WIZ_TEXT_X;
// Leaves a margin of 6 units at the right: on a page 274 units wide, X + W is 268. The buttons
// placed at 224 with a width of 44 end at the same 268, but their position is a plain number and
// does not follow a change of the page width.
constexpr short W = NX_WIZ_PAGE_W - NX_WIZ_TEXT_X - 6;
// Fills the whole page height at the left edge. The item carries no bitmap, only the SS_BITMAP
// style and a common id by which the picture can be set.
#define NX_PICTURE {IDC_WIZ_PICTURE, NX_CTL_STATIC, "", SS_BITMAP, 0, 0, NX_WIZ_PICTURE_W, NX_WIZ_PAGE_H}
// The style is fixed here, so an edit that must start disabled or mask its text is written out in
// full instead of using this macro.
#define NX_EDIT(id, x, y, cx) {id, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, x, y, cx, 12}
// SS_LEFT wraps at the width given, so cy decides how many lines are seen: 8 units hold one line
// and 18 hold two. A text that must start hidden can't use this macro, since it has no place for
// NXS_HIDDEN.
#define NX_TEXT(id, text, x, y, cx, cy) {id, NX_CTL_STATIC, text, SS_LEFT, x, y, cx, cy}
// Expands to two items, the label and its edit, so it can stand only inside an item list. Pages
// that use it share the ids IDC_WIZ_NAME_LABEL and IDC_WIZ_NAME, which lets the same code reach
// the name on each of them.
#define NX_NAME(label) NX_TEXT(IDC_WIZ_NAME_LABEL, label, X, 7, W, 8), NX_EDIT(IDC_WIZ_NAME, X, 18, 120)

// Offers two ways to one value: the Get button, or typing into IDC_WIZ_IP. The explanation is held
// to 150 units, not W, to leave room for the button on its right.
const NxDlgItem kMachineItems[] = {
    NX_PICTURE,
    NX_NAME("Enter the machine's name here:"),
    NX_TEXT(IDC_WIZ_IP_GET_EXP, "Press the 'Get' button to get the machine's IP address.", X, 38, 150, 18),
    {IDC_WIZ_IP_GET, NX_CTL_BUTTON, "&Get", BS_PUSHBUTTON | WS_TABSTOP, 224, 38, 44, 14},
    NX_TEXT(IDC_STATIC, "Or:", X, 60, 20, 8),
    NX_TEXT(IDC_WIZ_IP_LABEL, "Type the machine's IP address here:", X, 74, W, 8),
    NX_EDIT(IDC_WIZ_IP, X, 86, 80),
};

// A list in report style shows no rows until columns are inserted, and an item has no field for
// columns, so the page must add them at run time. Only one interface can be selected at a time.
const NxDlgItem kGatewayItems[] = {
    NX_PICTURE,
    NX_NAME("Enter gateway's name here:"),
    {IDC_WIZ_IFS_ADD, NX_CTL_BUTTON, "&Add...", BS_PUSHBUTTON | WS_TABSTOP, 224, 18, 44, 14},
    NX_TEXT(IDC_WIZ_IFS_GET_EXP, "Press the 'Get' button to retrieve the gateway's interfaces", X, 36, 150, 18),
    {IDC_WIZ_IFS_GET, NX_CTL_BUTTON, "&Get", BS_PUSHBUTTON | WS_TABSTOP, 224, 36, 44, 14},
    {IDC_WIZ_IFS, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP, X, 58, W, 62},
};

// Address and mask are plain edits that accept any text, so checking the two against each other is
// left to the page's code.
const NxDlgItem kNetworkItems[] = {
    NX_PICTURE,
    NX_NAME("Type the network's name here:"),
    NX_TEXT(IDC_WIZ_NET_ADDRESS_LABEL, "Type the network IP address:", X, 40, W, 8),
    NX_EDIT(IDC_WIZ_NET_ADDRESS, X, 51, 80),
    NX_TEXT(IDC_WIZ_NET_MASK_LABEL, "Type the network's net mask:", X, 72, W, 8),
    NX_EDIT(IDC_WIZ_NET_MASK, X, 83, 80),
};

// The owner draws the rows, but LBS_HASSTRINGS makes the list box keep their texts itself.
// LBS_SORT depends on that: without stored strings the owner would also have to compare the items.
const NxDlgItem kNetGroupItems[] = {
    NX_PICTURE,
    NX_NAME("Enter group's name here:"),
    NX_TEXT(IDC_WIZ_NETGROUP_EXP, "Please check the networks that are in this group:", X, 36, W, 8),
    {IDC_WIZ_NETGROUP_LIST, NX_CTL_LISTBOX, "",
     LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP, X, 47, W,
     72},
};

// The check box has no text of its own: it is 10 units wide and its wording is a static starting
// at X + 14. A click on the wording therefore does not toggle the box. The box starts disabled and
// stays so until code enables it.
const NxDlgItem kAdtrItems[] = {
    NX_PICTURE,
    {IDC_WIZ_ADTR_RULE, NX_CTL_BUTTON, "", BS_AUTOCHECKBOX | WS_DISABLED, X, 8, 10, 10},
    NX_TEXT(IDC_WIZ_ADTR_RULE_EXP, "Add Automatic Address Translation Rules", X + 14, 9, W - 14, 8),
    NX_TEXT(IDC_WIZ_ADTR_GEN_EXP, "Please enter the valid IP address that will be used for this machine", X, 30, W,
            18),
    NX_TEXT(IDC_WIZ_ADTR_VALID_LABEL, "Valid IP &Address:", X, 60, 68, 8),
    NX_EDIT(IDC_WIZ_ADTR_VALID, X + 70, 58, 80),
};

// Uses the same ids as the page above for the check box and the address edit. WS_GROUP on the
// first radio opens the pair, so choosing one clears the other; the edit is indented by 12 to show
// that it belongs to the second.
const NxDlgItem kAdtrHideItems[] = {
    NX_PICTURE,
    {IDC_WIZ_ADTR_RULE, NX_CTL_BUTTON, "", BS_AUTOCHECKBOX | WS_DISABLED, X, 8, 10, 10},
    NX_TEXT(IDC_WIZ_ADTR_RULE_EXP, "Add Automatic Address Translation Rules", X + 14, 9, W - 14, 8),
    NX_TEXT(IDC_WIZ_ADTRHIDE_EXP, "Use the following valid IP address to hide your invalid IP addresses behind:", X,
            28, W, 18),
    {IDC_WIZ_ADTRHIDE_AUTO, NX_CTL_BUTTON, "The external IP address of the gateway",
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, X, 52, W, 10},
    {IDC_WIZ_ADTRHIDE_FIXED, NX_CTL_BUTTON, "The following (valid) IP address:", BS_AUTORADIOBUTTON, X, 68, W, 10},
    NX_EDIT(IDC_WIZ_ADTR_VALID, X + 12, 82, 80),
};

// The second time range repeats the first 34 units lower, for example 50 to 84 for the edits. Its
// From and To labels have ids of their own, so code can reach them together with their edits,
// while the first range's labels are plain IDC_STATIC. Only the first range has mnemonics, as the
// same letter twice would be ambiguous.
const NxDlgItem kHoursItems[] = {
    NX_PICTURE,
    NX_NAME("Enter the object's name here:"),
    NX_TEXT(IDC_WIZ_HOURS_FIRST_EXP, "Enter the required time here (hh:mm format) :", X, 38, W, 8),
    NX_TEXT(IDC_STATIC, "&From:", X, 52, 24, 8),
    NX_EDIT(IDC_WIZ_HOURS_FROM1, X + 26, 50, 40),
    NX_TEXT(IDC_STATIC, "&To:", X + 74, 52, 16, 8),
    NX_EDIT(IDC_WIZ_HOURS_TO1, X + 92, 50, 40),
    NX_TEXT(IDC_WIZ_HOURS_SECOND_EXP, "Enter the required time here (hh:mm format) :", X, 72, W, 8),
    NX_TEXT(IDC_WIZ_HOURS_FROM2_LABEL, "From:", X, 86, 24, 8),
    NX_EDIT(IDC_WIZ_HOURS_FROM2, X + 26, 84, 40),
    NX_TEXT(IDC_WIZ_HOURS_TO2_LABEL, "To:", X + 74, 86, 16, 8),
    NX_EDIT(IDC_WIZ_HOURS_TO2, X + 92, 84, 40),
};

// The ids must stay consecutive from IDC_WIZ_MONDAY, 1408: n = 0 gives Monday and n = 6 gives
// Sunday, 1414. No other control on the page may use an id in that range.
#define NX_DAY(n, text, x, y) {IDC_WIZ_MONDAY + n, NX_CTL_BUTTON, text, BS_AUTOCHECKBOX | WS_TABSTOP, x, y, 80, 10}
// The order of items is also the tab order, so the Tab key runs down Monday to Thursday and then
// down the second column, 100 units to the right.
const NxDlgItem kWeekdaysItems[] = {
    NX_PICTURE,
    NX_NAME("Enter the object's name here:"),
    NX_TEXT(IDC_WIZ_DAYS_EXP, "Enter the required days in the week (check the appropriate ones):", X, 36, W, 18),
    NX_DAY(0, "Monday", X, 58),
    NX_DAY(1, "Tuesday", X, 71),
    NX_DAY(2, "Wednesday", X, 84),
    NX_DAY(3, "Thursday", X, 97),
    NX_DAY(4, "Friday", X + 100, 58),
    NX_DAY(5, "Saturday", X + 100, 71),
    NX_DAY(6, "Sunday", X + 100, 84),
};

// These ids are not consecutive, so they come from kWizServiceChecks: n = 2 gives id 1216 and the
// text "Check2". The box starts hidden, so the page has to show it and give it the service's name.
#define NX_SERVICE(n, x, y) \
  {UINT(kWizServiceChecks[n]), NX_CTL_BUTTON, "Check" #n, BS_AUTOCHECKBOX | WS_TABSTOP | NXS_HIDDEN, x, y, 94, 10}
// Boxes 0 to 4 fill the left column and 5 to 9 the right, 12 units apart. A different number of
// services needs both kWizServiceChecks and this list changed, and "All of the above" must stay
// below the last row, which ends at 103.
const NxDlgItem kServiceGroupItems[] = {
    NX_PICTURE,
    NX_NAME("Enter the groups's name here:"),
    NX_TEXT(IDC_WIZ_SGROUP_EXP, "Please check the services required:", X, 34, W, 8),
    NX_SERVICE(0, X, 45),
    NX_SERVICE(1, X, 57),
    NX_SERVICE(2, X, 69),
    NX_SERVICE(3, X, 81),
    NX_SERVICE(4, X, 93),
    NX_SERVICE(5, X + 100, 45),
    NX_SERVICE(6, X + 100, 57),
    NX_SERVICE(7, X + 100, 69),
    NX_SERVICE(8, X + 100, 81),
    NX_SERVICE(9, X + 100, 93),
    {IDC_WIZ_SGROUP_ALL, NX_CTL_BUTTON, "All of the above", BS_AUTOCHECKBOX | WS_TABSTOP, X, 110, 120, 10},
};


// Two radios whose texts stand beside them, wrapped over two lines.
#define NX_CHOICE(first, second, firstText, secondText, y)                                            \
  {first, NX_CTL_BUTTON, "", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, X, y, 10, 10},               \
      {second, NX_CTL_BUTTON, "", BS_AUTORADIOBUTTON, X, y + 26, 10, 10},                             \
      {IDC_WIZ_EXISTS_TEXT, NX_CTL_STATIC, firstText, SS_LEFT | WS_GROUP, X + 14, y, W - 14, 22},      \
      {IDC_WIZ_NOT_EXISTS_TEXT, NX_CTL_STATIC, secondText, SS_LEFT, X + 14, y + 26, W - 14, 22}

// With y = 52 the second radio stands at 78 and its text ends at 100. Inside NX_CHOICE, WS_GROUP
// on the first text closes the radio group, so exactly these two radios exclude each other.
const NxDlgItem kServerGenItems[] = {
    NX_PICTURE,
    NX_NAME("Enter the machine's name here:"),
    NX_TEXT(IDC_WIZ_SERVER_GEN_EXP, "Please specify whether the machine was already defined :", X, 36, W, 10),
    NX_CHOICE(IDC_WIZ_EXISTS, IDC_WIZ_NOT_EXISTS,
              "The machine that hosts this server was already defined, and I would like to choose it from a list.",
              "The machine that hosts this server was not defined yet, and I'd like to define it first.", 52),
};

// The combo box's height of 80 is that of the box with its list dropped down; closed, it takes one
// line, so the text at 72 does not collide with it. ES_PASSWORD only masks the display: the page
// still reads the secret as typed.
const NxDlgItem kRadiusItems[] = {
    NX_PICTURE,
    NX_NAME("Enter the server's name here:"),
    NX_TEXT(IDC_WIZ_HOST_CHOOSE_EXP, "Please choose the machine on which the radius server is installed.", X, 34, W,
            18),
    {IDC_WIZ_RADIUS_HOST, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, X,
     53, 120, 80},
    NX_TEXT(IDC_WIZ_RADIUS_EXP, "General explenation here:\nEnter Radius server's secret key here:", X, 72, W, 20),
    NX_TEXT(IDC_WIZ_RADIUS_SECRET_LABEL, "Shared Secret:", X, 98, 56, 8),
    {IDC_WIZ_RADIUS_SECRET, NX_CTL_EDIT, "", ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP, X + 58, 96, 90,
     12},
};

// The host list has the id IDC_WIZ_SERVER_HOST, shared with the UFP page, while the RADIUS page
// has its own IDC_WIZ_RADIUS_HOST. Code serving all three pages has to tell these apart.
const NxDlgItem kCvpItems[] = {
    NX_PICTURE,
    NX_NAME("Enter the server's name here:"),
    NX_TEXT(IDC_WIZ_HOST_CHOOSE_EXP, "Please choose the machine on which the cvp server is installed.", X, 38, W, 18),
    {IDC_WIZ_SERVER_HOST, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, X,
     58, 120, 80},
};

// The host text, the host list and the category heading start hidden, so the page shows them when
// they apply; the dictionary button and the category list are visible from the start. The category
// list is not sorted and keeps the order in which its entries are added.
const NxDlgItem kUfpItems[] = {
    NX_PICTURE,
    NX_NAME("Enter the server's name here:"),
    {IDC_WIZ_HOST_CHOOSE_EXP, NX_CTL_STATIC, "Choose the machine the server is installed on:", SS_LEFT | NXS_HIDDEN, X,
     34, W, 8},
    {IDC_WIZ_SERVER_HOST, NX_CTL_COMBOBOX, "",
     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP | NXS_HIDDEN, X, 44, 120, 80},
    {IDC_WIZ_UFP_CATEGORIES_EXP, NX_CTL_STATIC, "Mark the interesting catagories:", SS_LEFT | NXS_HIDDEN, X, 62, 130,
     8},
    {IDC_WIZ_UFP_DICTIONARY, NX_CTL_BUTTON, "&Get Dictionary", BS_PUSHBUTTON | WS_TABSTOP, X + 134, 60, 64, 14},
    {IDC_WIZ_UFP_CATEGORIES, NX_CTL_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, X, 76, W, 44},
};

// The name is shown in a disabled edit and can't be changed here. The second radio has the id
// IDC_WIZ_AV_NO_CVP, not IDC_WIZ_NOT_EXISTS as on the server page, though the text beside it keeps
// the common id.
const NxDlgItem kAvGenItems[] = {
    NX_PICTURE,
    {IDC_WIZ_NAME, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_DISABLED, X, 7, 120, 12},
    {IDC_WIZ_AV_GEN_EXP, NX_CTL_STATIC, "In order to activate the anti-virus, you must have a CVP server defined",
     SS_LEFT | NXS_HIDDEN, X, 24, W, 18},
    NX_CHOICE(IDC_WIZ_EXISTS, IDC_WIZ_AV_NO_CVP,
              "The CVP server was already defined and I would like to choose it from the list of CVP servers",
              "The CVP server was not defined yet, and I would like to define it first.", 48),
};

// Gives the six items that the FTP and SMTP pages share. Check and cure have the same numbers,
// 1417 and 1420, as the two radios of the general page; that works because control ids need to be
// unique only within one dialog.
#define NX_AV_ITEMS(exp, expText, check, cure)                                                         \
  NX_PICTURE, NX_TEXT(IDC_WIZ_AV_CHOOSE_EXP, "Select the CVP server :", X, 7, W, 8),                 \
      {IDC_WIZ_AV_SERVER, NX_CTL_COMBOBOX, "",                                                         \
       CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, X, 18, 120, 80},                \
      NX_TEXT(exp, expText, X, 36, W, 18),                                                             \
      {IDC_WIZ_AV_CHECK, NX_CTL_BUTTON, check, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, X, 56, 120, 10}, \
      {IDC_WIZ_AV_CURE, NX_CTL_BUTTON, cure, BS_AUTORADIOBUTTON, X, 68, 120, 10}

// GET and PUT are check boxes because both may apply at once. That also allows neither to be
// checked, the case that string 186 speaks of.
const NxDlgItem kFtpAvItems[] = {
    NX_AV_ITEMS(IDC_WIZ_AV_FTP_EXP, "Define the action that the CVP server should enforce on the files :",
                "Check the files", "Cure the files"),
    NX_TEXT(IDC_WIZ_AV_GETPUT_EXP, "Define the ftp methods that should apply here:", X, 84, W, 8),
    {IDC_WIZ_AV_GET, NX_CTL_BUTTON, "GET", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, X, 96, 50, 10},
    {IDC_WIZ_AV_PUT, NX_CTL_BUTTON, "PUT", BS_AUTOCHECKBOX | WS_TABSTOP, X + 60, 96, 50, 10},
};

const NxDlgItem kSmtpAvItems[] = {
    NX_AV_ITEMS(IDC_WIZ_AV_SMTP_EXP, "Define the action that the CVP server should enforce on the incoming mail :",
                "Check mail", "Cure mail"),
};

// One template serves every interface of a gateway: CNxWizActAntispoofGateway makes a page for
// each, and the disabled edit tells the user which one it is about. The third radio's wording
// needs two lines, so it is a static beside it, whose WS_GROUP ends the radio group.
const NxDlgItem kAntispoofItems[] = {
    NX_PICTURE,
    {IDC_WIZ_NAME, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_DISABLED | WS_TABSTOP, X, 7, 120, 12},
    NX_TEXT(IDC_WIZ_AS_STATE, "Check the right state for the following interface:", X, 26, W, 8),
    {IDC_WIZ_AS_INTERFACE, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_DISABLED, X, 37, 150, 12},
    {IDC_WIZ_AS_OTHERS, NX_CTL_BUTTON, "This interface is facing the internet.",
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, X, 56, W, 10},
    {IDC_WIZ_AS_THISNET, NX_CTL_BUTTON, "Only one network behind this interface (no gateways)", BS_AUTORADIOBUTTON, X,
     70, W, 10},
    {IDC_WIZ_AS_SPECIFIC, NX_CTL_BUTTON, "", BS_AUTORADIOBUTTON, X, 84, 10, 10},
    {IDC_WIZ_AS_SPECIFIC_TEXT, NX_CTL_STATIC,
     "Several networks behind this interface (there are gateways behind this interface)", SS_LEFT | WS_GROUP, X + 14,
     84, W - 14, 22},
};

// The two key values are statics that start empty, so the user can read but not type them. Their
// headings need no ids, as only the values change.
const NxDlgItem kGatewayEncItems[] = {
    NX_PICTURE,
    {IDC_WIZ_NAME, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_DISABLED, X, 7, 120, 12},
    {IDC_WIZ_ENC_CREATE, NX_CTL_BUTTON, "Create", BS_PUSHBUTTON | WS_TABSTOP, X, 28, 60, 14},
    NX_TEXT(IDC_WIZ_ENC_CREATE_EXP, "Press this button to generate the encryption information for the gateway.",
            X + 66, 26, W - 66, 18),
    NX_TEXT(IDC_WIZ_ENC_WARNING, "Note that this configures the encryption properties of your gateway.", X, 50, W,
            18),
    NX_TEXT(IDC_STATIC, "Certificate Authority Key:", X, 76, 96, 8),
    NX_TEXT(IDC_WIZ_ENC_CA_KEY, "", X + 98, 76, W - 98, 8),
    NX_TEXT(IDC_STATIC, "Diffie Helman Key:", X, 90, 96, 8),
    NX_TEXT(IDC_WIZ_ENC_DH_KEY, "", X + 98, 90, W - 98, 8),
};

// The rule-base wizard: a question with Yes and No, or a message alone.
const NxDlgItem kQuestionItems[] = {
    NX_PICTURE,
    {IDC_RBWIZ_QUESTION, NX_CTL_STATIC, "Ask question here.", SS_LEFT | NXS_HIDDEN, X, 8, W, 40},
    NX_TEXT(IDC_RBWIZ_MESSAGE, "Warn warning here", X, 50, W, 34),
    {IDC_RBWIZ_YES, NX_CTL_BUTTON, "&Yes", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, X, 90, W, 10},
    {IDC_RBWIZ_NO, NX_CTL_BUTTON, "&No", BS_AUTORADIOBUTTON, X, 104, W, 10},
};

// Its option page: ten options in two columns of five, each either a check
// box or a radio button at the same place (only one kind is shown).
#define NX_OPTION(i, y, x)                                                                        \
  {kRuleWizardOptionChecks[i], NX_CTL_BUTTON, "", BS_AUTOCHECKBOX | NXS_HIDDEN | WS_TABSTOP, x, y, 96, 10}, \
      {kRuleWizardOptionRadios[i], NX_CTL_BUTTON, "", BS_AUTORADIOBUTTON | NXS_HIDDEN | WS_TABSTOP, x, y, 96, 10}
// Takes y before x in NX_OPTION, unlike the other macros. Everything but the picture starts
// hidden, so the page shows what its question needs. No item has WS_GROUP, so the ten radios form
// one group and choosing one clears the others, even across the columns.
const NxDlgItem kOptionItems[] = {
    NX_PICTURE,
    {IDC_RBWIZ_QUESTION, NX_CTL_STATIC, "Ask question here.", SS_LEFT | NXS_HIDDEN, X, 4, W, 18},
    {IDC_RBWIZ_MESSAGE, NX_CTL_STATIC, "Warn warning here", SS_LEFT | NXS_HIDDEN, X, 23, W, 16},
    NX_OPTION(0, 42, X),      NX_OPTION(1, 58, X),      NX_OPTION(2, 74, X),      NX_OPTION(3, 90, X),
    NX_OPTION(4, 106, X),     NX_OPTION(5, 42, X + 100), NX_OPTION(6, 58, X + 100), NX_OPTION(7, 74, X + 100),
    NX_OPTION(8, 90, X + 100), NX_OPTION(9, 106, X + 100),
};

// The template chooser: the templates, and the chosen one's description and picture.
const NxDlgItem kChooserItems[] = {
    {IDC_RBWIZ_TEMPLATES, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
     7, 7, 306, 80},
    {IDC_STATIC, NX_CTL_BUTTON, "Description: ", BS_GROUPBOX, 7, 92, 248, 92},
    NX_TEXT(IDC_RBWIZ_DESCRIPTION, "", 13, 104, 120, 74),
    NX_TEXT(IDC_RBWIZ_PICTURE, "", 139, 104, 110, 74),
    {IDOK, NX_CTL_BUTTON, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 263, 96, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 263, 114, 50, 14},
    // The templates have no help pages.
    {IDHELP, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_DISABLED, 263, 132, 50, 14},
};

// Expands to two initializers, the array and its length, so a control added to a list is counted
// without further change. It needs the array itself: with a pointer, sizeof would give a wrong
// count.
#define NX_ITEMS(items) items, sizeof items / sizeof items[0]
// WS_CHILD lets the page sit inside a wizard sheet, so it has no frame or buttons of its own.
// Dialog units scale with the font, so another font or size here would resize every page and its
// controls.
#define NX_WIZ_PAGE(id, caption, items) \
  {id, caption, WS_CHILD, 0, 0, NX_WIZ_PAGE_W, NX_WIZ_PAGE_H, "MS Sans Serif", 8, NX_ITEMS(items)}

// The first entry has a second role: RwAddWizardResources looks up its id to learn whether this
// table was added before. Dialog ids and control ids are separate, so IDD_WIZ_MACHINE and
// IDC_WIZ_EXISTS can both be 1417.
const NxDlgTemplate kTemplates[] = {
    NX_WIZ_PAGE(IDD_WIZ_MACHINE, "Defining IP Address", kMachineItems),
    NX_WIZ_PAGE(IDD_WIZ_GATEWAY, "Defining Gateway Interfaces", kGatewayItems),
    NX_WIZ_PAGE(IDD_WIZ_NETWORK, "Defining Network IP Address", kNetworkItems),
    NX_WIZ_PAGE(IDD_WIZ_NETGROUP, "Defining the network group's properties", kNetGroupItems),
    NX_WIZ_PAGE(IDD_WIZ_ADTR, "Defining the  object 's adtr properties", kAdtrItems),
    NX_WIZ_PAGE(IDD_WIZ_ADTR_HIDE, "Defining Hiding IP Address", kAdtrHideItems),
    NX_WIZ_PAGE(IDD_WIZ_TIME_HOURS, "Defining the time object's properties", kHoursItems),
    NX_WIZ_PAGE(IDD_WIZ_TIME_WEEKDAYS, "Defining the time object's properties", kWeekdaysItems),
    NX_WIZ_PAGE(IDD_WIZ_SERVICE_GROUP, "Defining a group of services", kServiceGroupItems),
    NX_WIZ_PAGE(IDD_WIZ_SERVER_GEN, "Defining the server's properties", kServerGenItems),
    NX_WIZ_PAGE(IDD_WIZ_RADIUS, "Defining a Radius server object 's properties", kRadiusItems),
    NX_WIZ_PAGE(IDD_WIZ_CVP, "Defining a cvp server object 's properties", kCvpItems),
    NX_WIZ_PAGE(IDD_WIZ_UFP, "Defining a ufp server object 's properties", kUfpItems),
    NX_WIZ_PAGE(IDD_WIZ_AV_GEN, "Defining anti-virus action", kAvGenItems),
    NX_WIZ_PAGE(IDD_WIZ_AV_FTP, "Defining anti-virus action", kFtpAvItems),
    NX_WIZ_PAGE(IDD_WIZ_AV_SMTP, "Defining anti-virus action", kSmtpAvItems),
    NX_WIZ_PAGE(IDD_WIZ_GATEWAY_ENC, "Defining the gateway's encryption properties", kGatewayEncItems),
    NX_WIZ_PAGE(IDD_WIZ_ANTISPOOF, "Defining the gateway object 's properties", kAntispoofItems),
    NX_WIZ_PAGE(IDD_RBWIZ_QUESTION, "Question/Message", kQuestionItems),
    NX_WIZ_PAGE(IDD_RBWIZ_OPTIONS, "Question/Message", kOptionItems),
    {IDD_RBWIZ_CHOOSER, "Activate rulebase wizard", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 320,
     190, "MS Sans Serif", 8, NX_ITEMS(kChooserItems)},
};

// A %1 marks where a value goes, and translations or edits must keep it. Strings 23 and 24 are the
// opening of 25: for one empty group Sales, "The user group Sales is empty," replaces the %1 of
// 25. The 15 in string 61770 is written out, so it has to change together with
// NX_WIZARD_MAX_PAGES.
const NxStringResource kStrings[] = {
    {21, "It is recommended to define the gateway's interfaces, for security reasons.\nContinue anyway?"},
    {103, "Get failed because no name was specified "},
    {158, "Host Field is Missing"},
    {164, "This host is already used by the following RADIUS Server: "},
    {186, "You must select GET or PUT or both"},
    {135, "Tunvara & Nexora expects you to use a different IP address for this network\nbased on the Net Mask you "
          "have defined.\n\nsuggested IP address: "},
    {192, "Warning: Net Mask is invalid"},
    {279, "Getting Interfaces Information..."},
    {518, "SNMP Errors "},
    {664, "\"Not supported in local mode\""},
    {848, "Choose at least one service,\nor go back two steps and choose 'None'."},
    {635, "Generating Certificate Authority Key\n(may take a moment...)"},
    {636, "Generate Certificate Authority Key"},
    {637, "Getting Certificate Authority Key"},
    {638, "Get Certificate Authority Key"},
    {639, "Generate Diffie Hellman Key"},
    {640, "Get Diffie Hellman Key"},
    {641, "Generating Diffie Hellman Key"},
    {642, "Getting Diffie Hellman Key"},
    {61738, "&Next>"},
    {61740, "IP Address     "},
    {61742, "Name"},
    {61758, "To Gateway"},
    {61763, "The object %1 was defined by you during the last run of the wizard, and was deleated since."},
    {23, "The user group %1 is empty,\n"},
    {24, "The user groups %1 are empty,\n"},
    {25, "%1so no users will be allowed to access\nyour local network.\n\nTo correct it, define the proper users\nand "
         "insert them to the appropriate user groups."},
    {61739, "Importing a rule base from template, requires that you save your previous changes first.\nDo you want "
            "to save changes?"},
    {61764, "This wizard has been run before, would you like the system to remember your previous choices ?\n"},
    {61743, "Rulebase Name             "},
    {61744, "Description                                                                                   "},
    {61768, "Finish"},
    {214, "&Next >"},
    {61792, "These rules were left out, because an object they name was not defined:\n%1"},
    {IDS_WIZ_TIME_NAME_TOO_LONG, "Time Object name can not be over 11 characters."},
    {IDS_WIZ_STOPPED_BY_CLOSE,
     "The connection to the server is gone: the rule-base wizard stops here, and sends nothing more.\n\n"
     "The rule base it was to make and the answers given on its pages are in no copy: they are lost. "
     "The objects its pages saved are as the boxes before this one say."},
    {IDS_WIZ_STOPPED_UNANSWERED,
     "The server has not answered the save of %1: the rule-base wizard stops here, and makes no rule base of an "
     "object the server may not hold.\n\n"
     "What its pages saved stays; once the server answers, the status bar says what it did with %1."},
    {61770, "Only the first 15 interfaces have pages here: the others keep their anti-spoofing settings."},
};

}  // namespace

// Repeated calls add nothing twice. RwRegisterWizards calls it before it sets up anything else.
void RwAddWizardResources()
{
  // Goes first so that the common wizard resources are in place before the tests below; a string
  // id they already define keeps their text.
  NxAddWizardResources();
  // The templates are added as one block, so finding the first stands for finding all of them. A
  // foreign template with that same id would keep the whole table out.
  if (!NxFindDialogTemplate(kTemplates[0].id))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
  // Needs no test around it, because strings are checked one by one: an id that already has a text
  // is left alone, and only the absent ones are added.
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
}
