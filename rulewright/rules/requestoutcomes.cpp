#include "rules/requestoutcomes.h"

#include <algorithm>
#include <cstring>

#include "rules/res/rwanswerres.h"
#include "rules/res/rwdocres.h"

namespace {

// "No response from server!": a request whose answer is out says that it
// has none yet, and nothing about what the server did.
constexpr UINT kNoAnswer = 259;
// The words of the areas above this one that say an outcome, by number.
constexpr UINT kPropertiesSaved = 627;     // "System properties have been saved!"
constexpr UINT kUnloadTargetFailed = 215;  // "Failed to unload target objects from server"
// Verify's and View's: the save they make first, unanswered or refused ...
constexpr UINT kSaveFirstNotKnown = 63150;
constexpr UINT kSaveFirstFailed = 63154;
// ... and their own request unanswered.
constexpr UINT kVerifyNotKnown = 63155;
constexpr UINT kViewNotKnown = 63156;
constexpr UINT kImportNotKnown = 63157;

// The words of a save (Save, Save As, Exit's and Delete's "Save changes?";
// the save Verify and View make first): its refusal also named in the
// command's box.
#define RW_SAVE_DONE {IDS_SAVE_COMPLETED, IDS_SAVE_INCOMPLETE, 0}
// A refused part is named, with the parts the server stored all the same,
// and those whose answer has not come yet, which are not known.
#define RW_SAVE_FAILED                                                                                   \
  {IDS_SAVE_FAILED, IDS_COMMAND_REFUSED, kSaveFirstFailed, IDS_PARTS_NOT_STORED, IDS_PARTS_STORED,       \
   IDS_PARTS_NOT_KNOWN}
#define RW_SAVE_NOT_KNOWN {kNoAnswer, IDS_SAVE_NOT_KNOWN, kSaveFirstNotKnown}
#define RW_NONE {0, 0, 0, 0, 0, 0}
#define RW_NO_ANSWER {kNoAnswer, 0, 0, 0, 0, 0}
// A refusal told in the box of the command that sent it.
#define RW_COMMAND_REFUSED {IDS_COMMAND_REFUSED, 0, 0, 0, 0, 0}
#define RW_NO_LATE {0, 0}

// What a load shows: the answer's data in place of the editor's.
// name: what the refusal's box says was refused when no command names it.
#define RW_LOAD_NAMED(subject, command, name)                                                           \
  {subject, command, RW_NONE, "the data as the server holds it", kRefusalBox, RW_COMMAND_REFUSED,       \
   "the data shown before, unchanged", RW_NO_ANSWER,                                                    \
   "the data shown before, unchanged; the late answer loaded",                                          \
   RW_NO_LATE, name}
#define RW_LOAD(subject, command) RW_LOAD_NAMED(subject, command, IDS_NAME_READ_POLICY)
// Answered late, the status bar no longer says that no answer came: a
// refusal is told in the command's box, an answer that came says the
// installed policy is still not shown.
#define RW_SHOW_POLICY_STEP(subject)                                                                   \
  {subject, "File > Installed Policies: Show Policy", RW_NONE, "the installed policy, read-only",       \
   kRefusalBox, RW_COMMAND_REFUSED, "the policy shown before, unchanged",                              \
   {kNoAnswer, IDS_INSTALLED_POLICY_NOT_SHOWN, 0},                                                     \
   "the policy shown before, unchanged, the status bar saying the installed one is not shown",        \
   {IDS_INSTALLED_POLICY_LATE, 0}, IDS_COMMAND_SHOW_POLICY}
// A change of one object that no manager's run follows (a router's SNMP
// settings, a certificate).
#define RW_OBJECT(subject, command)                                                                     \
  {subject, command, RW_NONE, "the object as the server took it", kRefusalBox, RW_COMMAND_REFUSED,      \
   "the object as it was; the edit still open", RW_NO_ANSWER,                                           \
   "the edit kept; the late answer puts the object as the server did it", RW_NO_LATE, IDS_NAME_OBJECT_SAVE}
// A manager's or an editor's change of one object (the users' and keys'
// managers too): made, edited or renamed, or removed; notKnown and the late
// words name the object.
#define RW_MANAGED(subject, command, notKnown, lost, lateDone, lateRefused, name)                      \
  {subject, command, RW_NONE, "the object as the server took it", kRefusalBox, RW_COMMAND_REFUSED,      \
   "the object as it was; the edit still open", {kNoAnswer, notKnown, lost},                            \
   "the edit kept; the late answer puts the object as the server did it", {lateDone, lateRefused}, name}
#define RW_MANAGED_SAVE(subject, command)                                                               \
  RW_MANAGED(subject, command, IDS_OBJECT_SAVE_NOT_KNOWN, 0, IDS_OBJECT_SAVED_LATE, IDS_OBJECT_NOT_SAVED_LATE, \
             IDS_NAME_OBJECT_SAVE)
#define RW_MANAGED_REMOVAL(subject, command)                                                            \
  RW_MANAGED(subject, command, IDS_OBJECT_REMOVAL_NOT_KNOWN, IDS_OBJECT_REMOVAL_LOST, IDS_OBJECT_REMOVED_LATE, IDS_OBJECT_NOT_REMOVED_LATE, \
             IDS_NAME_OBJECT_REMOVAL)
// A part of a change that sends several requests (CRwChange: an object's
// removal with the groups and users that name it, a wizard's gateway
// saved twice): refused, one box names the change and gives the reason,
// the part refused when others went before it, and says what went back,
// here and on the server (or what would not go back: kept for the next
// Save, which sends the object tables, or held by the server as the change
// left it, where no Save sends it); not known, one box names what went
// through and the part whose answer did not come, or that the connection
// went before it answered.
#define RW_CHANGE_REFUSED                                                                                \
  IDS_COMMAND_REFUSED, IDS_CHANGE_REFUSED_PART, IDS_CHANGE_TAKEN_BACK, IDS_CHANGE_NOT_TAKEN_BACK,          \
      IDS_CHANGE_NOT_TAKEN_BACK_HELD, IDS_CHANGE_TAKEN_BACK_HERE, IDS_CHANGE_BACK_HERE_SAVED, IDS_CHANGE_SENT_AGAIN
#define RW_CHANGE_NOT_KNOWN IDS_CHANGE_NOT_KNOWN, IDS_CHANGE_LOST, IDS_CHANGE_TOOK_ONLY
#define RW_CHANGE_PART(subject, command, notKnown, lost, lateDone, lateRefused, name)                  \
  {subject, command, RW_NONE, "the object as the server took it", kRefusalBox, {RW_CHANGE_REFUSED},     \
   "the object as it was; the edit still open; of a change's part, what went before taken back",         \
   {kNoAnswer, notKnown, lost, RW_CHANGE_NOT_KNOWN},                                                     \
   "the edit kept; the late answer puts the object as the server did it", {lateDone, lateRefused}, name}
#define RW_CHANGE_SAVE(subject, command)                                                                \
  RW_CHANGE_PART(subject, command, IDS_OBJECT_SAVE_NOT_KNOWN, 0, IDS_OBJECT_SAVED_LATE,                  \
                 IDS_OBJECT_NOT_SAVED_LATE, IDS_NAME_OBJECT_SAVE)
#define RW_CHANGE_REMOVAL(subject, command)                                                             \
  RW_CHANGE_PART(subject, command, IDS_OBJECT_REMOVAL_NOT_KNOWN, IDS_OBJECT_REMOVAL_LOST,                \
                 IDS_OBJECT_REMOVED_LATE, IDS_OBJECT_NOT_REMOVED_LATE, IDS_NAME_OBJECT_REMOVAL)
// A manager's save of one object that a command also sends for each of
// several objects it makes in a row.
// It is a part of a change too (a user that names a removed object).
#define RW_MADE_IN_A_ROW(subject, command, also, notKnownAlso)                                          \
  {subject, command, RW_NONE, "the object as the server took it", kRefusalBox,                          \
   {IDS_COMMAND_REFUSED, also, IDS_CHANGE_REFUSED_PART, IDS_CHANGE_TAKEN_BACK,                          \
    IDS_CHANGE_NOT_TAKEN_BACK, IDS_CHANGE_NOT_TAKEN_BACK_HELD, IDS_CHANGE_TAKEN_BACK_HERE,               \
    IDS_CHANGE_BACK_HERE_SAVED, IDS_CHANGE_SENT_AGAIN},                                                  \
   "the object as it was; the edit still open",                                                          \
   {kNoAnswer, IDS_OBJECT_SAVE_NOT_KNOWN, notKnownAlso, RW_CHANGE_NOT_KNOWN},                            \
   "the edit kept; the late answer puts the object as the server did it",                                \
   {IDS_OBJECT_SAVED_LATE, IDS_OBJECT_NOT_SAVED_LATE}, IDS_NAME_OBJECT_SAVE}
// A question whose answer fills a window (a key, a certificate, a look-up).
// name: what the refusal's box says was refused; late: what a late one
// names (the same, when name gives one).
#define RW_ASK_NAMED_LATE(subject, command, name, late)                                                 \
  {subject, command, RW_NONE, "the answer in its window", kRefusalBox, RW_COMMAND_REFUSED,              \
   "the window as it was", RW_NO_ANSWER,                                                                 \
   "the window as it was; a window still waiting takes the late answer, a late refusal is told",         \
   RW_NO_LATE, name, late}
#define RW_ASK_NAMED(subject, command, name) RW_ASK_NAMED_LATE(subject, command, name, 0)
// Named by the window that asks, which tells the refusal in its own words:
// the server's words alone, so that the one refusal is not told twice.
// Refused late, the window has gone or given up: late names what was refused.
#define RW_ASK(subject, command, late) RW_ASK_NAMED_LATE(subject, command, 0, late)
// A file's block: it wants no answer, but the server takes it by the
// transfer's next step, which the window waits for no longer than for an
// answer. Not taken in time, the copy stops, and notKnown says what of it
// went.
// Its refusal is told as a question's, by the window that asks.
#define RW_FILE_BLOCK(subject, command, notKnown, late)                                                 \
  {subject, command, RW_NONE, "the answer in its window", kRefusalBox, RW_COMMAND_REFUSED,              \
   "the window as it was", {notKnown, 0, 0},                                                            \
   "the transfer ended, nothing of the file kept; the late answer changes nothing", RW_NO_LATE, 0, late}
// A save's part.
// name: what the refusal's box says was refused when no command names it
// (the objects sent before a manager opens).
#define RW_SAVE_NAMED(subject, command, name)                                                           \
  {subject, command, RW_SAVE_DONE, "the policy unmodified", kRefusalBox, RW_SAVE_FAILED,                \
   "the parts not stored still modified, the work kept; the box names them, those stored and those not known",          \
   RW_SAVE_NOT_KNOWN, "the policy still modified, the work kept; the late answer: saved, or the refusal", \
   RW_NO_LATE, name}
#define RW_SAVE(subject, command) RW_SAVE_NAMED(subject, command, IDS_COMMAND_SAVE)
// A long operation: its report window holds the server's lines (notKnown:
// what its command says when the server did not answer).
// late: what a late refusal names once no command's box names it.
#define RW_OPERATION_SAYING(subject, command, notKnown, late)                                           \
  {subject, command, RW_NONE, "the report with the server's notes", kRefusalReport, RW_COMMAND_REFUSED, \
   "the report with the server's reason", {kNoAnswer, notKnown, 0},                                     \
   "the report says no answer yet; the late answer's lines added", RW_NO_LATE, 0, late}
#define RW_OPERATION(subject, command, late) RW_OPERATION_SAYING(subject, command, 0, late)

const RwRequestOutcome kOutcomes[] = {
    // Start-up, File > Open's and File > Refresh's loads.
    {"lock-database", "start-up; File > Open", RW_NONE, "the granted permissions", kRefusalBox,
     RW_COMMAND_REFUSED, "read-only", RW_NO_ANSWER, "read-only until the answer", RW_NO_LATE, IDS_NAME_LOCK},
    RW_LOAD("load-conf-objects", "start-up; File > Refresh"),
    RW_LOAD("load-setup-objects", "start-up; File > Refresh"),
    RW_LOAD("load-encryption-methods", "start-up; File > Refresh"),
    RW_LOAD_NAMED("get-users-list", "start-up; File > Refresh; Manage > Users", IDS_NAME_READ_USERS),
    RW_LOAD_NAMED("get-keys-list", "start-up; File > Refresh; Manage > Keys", IDS_NAME_READ_KEYS),
    RW_LOAD("get-global-object-names", "start-up (global)"),
    RW_LOAD("load-rules", "start-up; File > Open; File > Refresh"),
    RW_LOAD("load-command", "start-up; File > Open; File > Refresh"),
    RW_LOAD("load-global-rules", "start-up (global)"),
    // The store's first step of a save (and of a reload): a save's words.
    RW_SAVE_NAMED("unload-scope", "File > Save and every save; File > Refresh", IDS_NAME_SAVE_OBJECTS),
    RW_LOAD("register-service", "start-up"),
    // Saves.
    RW_SAVE_NAMED("send-conf-objects",
                  "File > Save; Save As; Exit's Yes; File > Delete's save; Manage > Users, Keys first",
                  IDS_NAME_SAVE_OBJECTS),
    RW_SAVE("store-rules", "File > Save; Save As; Exit's Yes; File > Delete's save"),
    RW_SAVE("store-command", "File > Save; Save As; File > New; File > Delete"),
    RW_SAVE_NAMED("store-objects", "File > Save; Manage > Users, Keys first", IDS_NAME_SAVE_OBJECTS),
    RW_SAVE("chksum-conf-objects", "File > Save"),
    RW_SAVE("chkdup-conf-objects", "File > Save"),
    // The sheet has closed when the answer comes: a refused send keeps the
    // properties here, marked changed, for the next Save to send, and the
    // box of the command says so. Not answered in time, they are kept so
    // too, and named among the changes not answered until the late answer,
    // which is told as the answer in time is.
    {"send-properties", "Policy > Properties' OK", {kPropertiesSaved, 0, 0}, "the properties as taken",
     kRefusalBox, {IDS_COMMAND_REFUSED, IDS_PROPERTIES_GO_WITH_SAVE, 0},
     "the sheet closed, the edit kept and marked changed: the next Save sends it",
     {kNoAnswer, IDS_PROPERTIES_NOT_KNOWN, 0},
     "the edit kept and marked changed; the late answer: taken, or the refusal in the command's box",
     {IDS_PROPERTIES_SAVED_LATE, IDS_PROPERTIES_GO_WITH_SAVE}, IDS_COMMAND_PROPERTIES, 0, IDS_PART_PROPERTIES},
    // The object managers and editors.
    // Also the parts of a removal (its groups' updates, the object made
    // again when they are refused) and of a wizard's gateway.
    RW_CHANGE_SAVE("modify-*", "Manage > every kind: New, Edit's OK; a removal's groups; File > New's wizard"),
    RW_CHANGE_REMOVAL("remove-*", "Manage > every kind: Remove"),
    // Also a user updated to follow a user group saved before it, and a
    // user that names a removed object (in its groups, as its RADIUS or
    // TACACS server): a part of the edit's or the removal's change.
    {"set-user", "Manage > Users: OK; a removal's users", RW_NONE, "the object as the server took it", kRefusalBox,
     {RW_CHANGE_REFUSED, 0},
     "the object as it was; the edit still open; of a change's part, what went before taken back",
     {kNoAnswer, IDS_OBJECT_SAVE_NOT_KNOWN, RW_CHANGE_NOT_KNOWN, 0},
     "the edit kept; the late answer puts the object as the server did it",
     {IDS_OBJECT_SAVED_LATE, IDS_OBJECT_NOT_SAVED_LATE}, IDS_NAME_OBJECT_SAVE},
    // Also the users a rule-base wizard's answers make, one by one: a
    // refusal stops them, in one box naming the command and those made
    // before, which stay. A group updated to follow a user saved before it
    // is a part of the user's edit's change.
    RW_MADE_IN_A_ROW("set-template", "Manage > Users: OK; File > New's wizard", 0, 0),
    RW_MADE_IN_A_ROW("set-user-group", "Manage > Users: OK; File > New's wizard", 0, 0),
    RW_CHANGE_SAVE("set-ext-usr-group", "Manage > Users: OK"),
    RW_CHANGE_REMOVAL("delete-user", "Manage > Users: Remove"),
    RW_CHANGE_REMOVAL("delete-template", "Manage > Users: Remove"),
    RW_CHANGE_REMOVAL("delete-user-group", "Manage > Users: Remove"),
    RW_CHANGE_REMOVAL("delete-ext-usr-group", "Manage > Users: Remove"),
    // Also the parts of a key's rename: its store under the new SPI, then
    // the removal of the entry under the former one.
    RW_CHANGE_SAVE("set-spi-key", "Manage > Keys: OK"),
    RW_CHANGE_REMOVAL("delete-spi-key", "Manage > Keys: Remove; Edit's OK of a new SPI"),
    // A pair's secret: set, its peer then updated. A refused update of the
    // peer refuses the gateway's OK, in a box naming the peer; the pair it
    // made is taken back.
    // Refused after its time-out, the box names the secret in the words of
    // every late refusal.
    {"set-isakmp-key", "an encryption page's OK", RW_NONE, "the object as the server took it", kRefusalBox,
     {IDS_PEER_UPDATE_REFUSED, IDS_COMMAND_REFUSED, 0}, "the object as it was; the edit still open",
     {kNoAnswer, IDS_OBJECT_SAVE_NOT_KNOWN, 0},
     "the edit kept; the late answer puts the object as the server did it",
     {IDS_OBJECT_SAVED_LATE, IDS_OBJECT_NOT_SAVED_LATE}, IDS_NAME_OBJECT_SAVE},
    // Also a part of a gateway's removal: the secret each peer shared with it.
    RW_CHANGE_REMOVAL("delete-isakmp-key", "an encryption page's OK; Manage > Network Objects: Remove"),
    RW_OBJECT("set-pki-host-cert", "a certificate tab's OK"),
    RW_OBJECT("set-pki-ca-cert", "a certificate authority's page"),
    RW_OBJECT("snmp-set-info", "a router's SNMP tab: Set"),
    // Also a user group's member read to follow the group saved before it:
    // a part of the group's edit's change.
    {"get-user", "Manage > Users: Edit; a user group's OK", RW_NONE, "the answer in its window", kRefusalBox,
     {RW_CHANGE_REFUSED, 0},
     "the window as it was; of a change's part, what went before taken back", {kNoAnswer, RW_CHANGE_NOT_KNOWN, 0, 0},
     "the window as it was; the late answer fills it", RW_NO_LATE, IDS_NAME_READ_USER},
    RW_ASK_NAMED("get-template", "Manage > Users: Edit", IDS_NAME_READ_TEMPLATE),
    // Also a user's group read to follow the user saved before it: a part
    // of the user's edit's change.
    {"get-user-group", "Manage > Users: Edit; a user's OK", RW_NONE, "the answer in its window", kRefusalBox,
     {RW_CHANGE_REFUSED, 0},
     "the window as it was; of a change's part, what went before taken back", {kNoAnswer, RW_CHANGE_NOT_KNOWN, 0, 0},
     "the window as it was; the late answer fills it", RW_NO_LATE, IDS_NAME_READ_GROUP},
    RW_ASK_NAMED("get-ext-usr-group", "Manage > Users: Edit", IDS_NAME_READ_GROUP),
    RW_ASK_NAMED("get-spi-key", "Manage > Keys: Edit", IDS_NAME_READ_KEY),
    RW_ASK_NAMED("check-spi-key", "a key's page", IDS_NAME_CHECK_KEY),
    RW_ASK("process-spi-key", "a key's page", IDS_NAME_PROCESS_KEY),
    RW_ASK("get-dh-key", "an encryption page: Get", IDS_NAME_GET_KEY),
    RW_ASK("get-dh-key-skip", "an encryption page: Get", IDS_NAME_GET_KEY),
    RW_ASK("get-cert-key", "an encryption page: Get", IDS_NAME_GET_KEY),
    RW_ASK("get-cert-key-skip", "an encryption page: Get", IDS_NAME_GET_KEY),
    RW_ASK("cert-query", "a key viewer", IDS_NAME_READ_CERTIFICATE),
    RW_ASK("cert-query-skip", "a key viewer", IDS_NAME_READ_CERTIFICATE),
    // Also read by a gateway's removal before it removes the secret, so that a
    // take-back can give it again: a part of that change, refused or cut as
    // its parts are (what went before taken back).
    {"get-isakmp-key", "the shared secret dialog; Manage > Network Objects: Remove", RW_NONE,
     "the answer in its window", kRefusalBox, {RW_CHANGE_REFUSED}, "the window as it was",
     {kNoAnswer, 0, 0, RW_CHANGE_NOT_KNOWN}, "the window as it was; the late answer fills it", RW_NO_LATE, 0,
     IDS_NAME_READ_SECRET},
    RW_ASK("gen-pki-cert-req", "a certificate tab: Generate", IDS_NAME_CERT_REQUEST),
    RW_ASK("get-pki-host-cert", "a certificate tab", IDS_NAME_READ_CERTIFICATE),
    RW_ASK("get-pki-ca-cert", "a certificate authority's page", IDS_NAME_READ_CERTIFICATE),
    RW_ASK("get-pki-ca-cert-b64", "a certificate authority's page", IDS_NAME_READ_CERTIFICATE),
    RW_ASK("get-ufp-dictionary", "a URI resource's UFP page", IDS_NAME_READ_DICTIONARY),
    RW_ASK("ldap-fetch-branches", "an account unit's page: Fetch", IDS_NAME_FETCH_ACCOUNT_UNIT),
    RW_ASK("ldap-fetch-fingerprints", "an account unit's page: Fetch", IDS_NAME_FETCH_ACCOUNT_UNIT),
    RW_ASK("snmp-fetch-ifs", "a machine's Interfaces tab: Get", IDS_NAME_GET_INTERFACES),
    RW_ASK("snmp-fetch-vlans", "a switch's page: Get", IDS_NAME_GET_INTERFACES),
    RW_ASK("snmp-fetch-info", "a router's SNMP tab: Get", IDS_NAME_GET_SNMP),
    RW_ASK_NAMED("resolve-name", "a General page: Get address; a service's page", IDS_NAME_RESOLVE),
    RW_ASK("fetch-nxversion", "a machine's General page: Get", IDS_NAME_GET_VERSION),
    RW_ASK("gen-skey-chain", "a user's S/Key page", IDS_NAME_SKEY_CHAIN),
    RW_ASK("apply-rules-selection", "Policy > Queries: Apply", IDS_NAME_APPLY_QUERY),
    // Verify, view, install and what goes with them.
    RW_OPERATION_SAYING("verify-filter", "Policy > Verify", kVerifyNotKnown, IDS_COMMAND_VERIFY),
    RW_OPERATION_SAYING("verify-routers-filter", "Policy > Access Lists: Verify", kVerifyNotKnown, IDS_COMMAND_VERIFY),
    RW_OPERATION_SAYING("view-filter", "Policy > View", kViewNotKnown, IDS_COMMAND_VIEW),
    RW_OPERATION_SAYING("view-routers-filter", "Policy > Access Lists: View", kViewNotKnown, IDS_COMMAND_VIEW),
    // The import's own errors go to its report; the objects it then makes
    // one by one stop at the first the server refuses, and its one box
    // names those made before, which stay here and on the server.
    {"import-routers-filter", "Policy > Access Lists: Import", RW_NONE, "the report, or the new rule base",
     kRefusalReport, {IDS_COMMAND_REFUSED, 0},
     "the report with the server's reason; of a refused object, the box naming those taken back",
     {kNoAnswer, kImportNotKnown, 0}, "the report says no answer yet; the late answer's lines added", RW_NO_LATE, 0,
     IDS_COMMAND_IMPORT_ACCESS_LIST},
    RW_OPERATION("install-filter", "Policy > Install", IDS_COMMAND_INSTALL),
    RW_OPERATION("uninstall-filter", "Policy > Uninstall", IDS_COMMAND_UNINSTALL),
    RW_OPERATION("database-download", "Policy > Install Database", IDS_COMMAND_INSTALL_DATABASE),
    RW_OPERATION("do-command", "Policy > Verify, View, Install of bandwidth and compression", IDS_NAME_RUN_COMMAND),
    RW_LOAD_NAMED("get-candidates", "Policy > Install; Uninstall; Install Database", IDS_NAME_READ_TARGETS),
    // The list's window says in its caption that the answer is out, or
    // that the server refused it.
    {"get-installed-candidates", "File > Installed Policies", RW_NONE, "the data as the server holds it",
     kRefusalBox, {IDS_COMMAND_REFUSED, IDS_INSTALLED_LIST_REFUSED, 0},
     "an empty list, its caption saying refused", {kNoAnswer, IDS_INSTALLED_LIST_NOT_KNOWN, 0},
     "an empty list, its caption saying no answer yet; the late answer fills it", RW_NO_LATE,
     IDS_COMMAND_INSTALLED_POLICIES},
    // Show Policy's steps: the target's statuses, then its loads. One not
    // answered leaves the policy in front, and the status bar says that the
    // installed one is not shown; the statuses' refusal is told in the
    // command's box, as the loads' is.
    RW_SHOW_POLICY_STEP("fetch-product-statuses"),
    RW_SHOW_POLICY_STEP("load-installed-rulebase"),
    RW_SHOW_POLICY_STEP("load-target-objects"),
    // Leaving a shown installed policy: a refused unload is said as failed;
    // one never answered is not known, and says so alone.
    {"unload-target-objects", "leaving an installed policy", RW_NONE, "the editor's own policy again", kRefusalBox,
     {kUnloadTargetFailed, 0, 0}, "the editor's own policy again", {kNoAnswer, 0, 0},
     "the editor's own policy again", RW_NO_LATE, IDS_NAME_LEAVE_INSTALLED},
    {"abort-command", "an operation window's Abort", RW_NONE, "the report says aborted", kRefusalBox, RW_NONE,
     "the operation still running", RW_NONE, "the window ends after its abort time-out", RW_NO_LATE, IDS_NAME_ABORT},
    // File transfers.
    RW_ASK("send-file-init", "a file sent to the server", IDS_NAME_SEND_FILE),
    RW_FILE_BLOCK("send-file-block", "a file sent to the server", IDS_FILE_SENT_NOT_KNOWN, IDS_NAME_SEND_FILE),
    RW_ASK("rcv-file-init", "a file fetched from the server", IDS_NAME_FETCH_FILE),
    RW_FILE_BLOCK("rcv-file-block", "a file fetched from the server", IDS_FILE_FETCHED_NOT_KNOWN, IDS_NAME_FETCH_FILE),
    RW_ASK("store-set-in-file", "a set kept in a server file", IDS_NAME_SEND_FILE),
    RW_ASK("load-set-from-file", "a set read from a server file", IDS_NAME_FETCH_FILE),
    {"abort-file", "a transfer window's Abort", RW_NONE, "the transfer ended", kRefusalNone, RW_NONE, "",
     RW_NONE, "", RW_NO_LATE, 0},
    // The session's own.
    {"keep-alive", "the keep-alive timer", RW_NONE, "", kRefusalNone, RW_NONE, "", RW_NONE, "", RW_NO_LATE, 0},
    {"exit-client", "File > Exit", RW_NONE, "the program ends", kRefusalBox, RW_NONE, "the program ends",
     RW_NO_ANSWER, "the program ends", RW_NO_LATE, IDS_NAME_EXIT},
    {nullptr, nullptr, RW_NONE, nullptr, kRefusalNone, RW_NONE, nullptr, RW_NONE, nullptr, RW_NO_LATE, 0},
};

// The words asked for that the table does not give.
std::vector<std::string> &Faults()
{
  static std::vector<std::string> faults;
  return faults;
}

const char *const kSaidNames[] = {"done", "refused", "not known", "late done", "late refused"};

void Note(const char *subject, RwOutcomeSaid said, UINT word)
{
  std::string line = subject ? subject : "(no subject)";
  if (!RwFindRequestOutcome(subject))
    line += ": no row in the table of outcomes";
  else
    line += ": " + std::string(kSaidNames[said]) + " does not say string " + std::to_string(word);
  Faults().push_back(line);
}

}  // namespace

const RwRequestOutcome *RwRequestOutcomes() { return kOutcomes; }

const RwRequestOutcome *RwFindRequestOutcome(const char *subject)
{
  if (!subject || !*subject)
    return nullptr;
  for (const RwRequestOutcome *r = kOutcomes; r->subject; ++r) {
    const size_t n = strlen(r->subject);
    if (n && r->subject[n - 1] == '*' ? strncmp(subject, r->subject, n - 1) == 0 : strcmp(subject, r->subject) == 0)
      return r;
  }
  return nullptr;
}

std::vector<UINT> RwOutcomeSays(const char *subject, RwOutcomeSaid said)
{
  std::vector<UINT> words(kRwOutcomeWords, 0);
  const RwRequestOutcome *row = RwFindRequestOutcome(subject);
  if (!row) {
    Note(subject, said, 0);
    return words;
  }
  switch (said) {
  case kSaysDone:
    std::copy(row->doneSays, row->doneSays + kRwOutcomeWords, words.begin());
    break;
  case kSaysRefused:
    std::copy(row->refusedSays, row->refusedSays + kRwOutcomeWords, words.begin());
    break;
  case kSaysNotKnown:
    std::copy(row->notKnownSays, row->notKnownSays + kRwOutcomeWords, words.begin());
    break;
  case kSaysLateDone:
    words[0] = row->lateSays[0];
    break;
  case kSaysLateRefused:
    words[0] = row->lateSays[1];
    break;
  }
  return words;
}

UINT RwOutcomeWord(const char *subject, RwOutcomeSaid said, UINT word)
{
  if (!RwFindRequestOutcome(subject)) {
    Note(subject, said, word);
    return 0;
  }
  for (UINT w : RwOutcomeSays(subject, said))
    if (word && w == word)
      return word;
  Note(subject, said, word);
  return 0;
}

std::vector<std::string> RwTakeOutcomeFaults()
{
  std::vector<std::string> faults;
  faults.swap(Faults());
  return faults;
} 
