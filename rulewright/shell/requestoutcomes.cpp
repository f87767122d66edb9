/*
 * Holds a fixed table that maps the subject of a request to what the editor says and shows when
 * the request is done, refused or still without an answer. Small macros build the pairs of string
 * ids, and larger ones put these together into whole rows for the common kinds: load, object
 * change, question, save and long operation. Requests that fit none of these have their rows
 * written out in full. Nothing here sends a request or shows a message; a caller gets the first
 * row from the accessor at the end and walks on until it meets the row with a null subject.
 */
#include "shell/requestoutcomes.h"

#include "props/res/rwpropsres.h"
#include "rules/res/rwdocres.h"
#include "shell/res/rwres.h"

namespace {

// "No response from server!": a request whose answer is out says that it
// has none yet, and nothing about what the server did.
constexpr UINT kNoAnswer = 259;

// The words of a save (Save, Save As, Exit's and Delete's "Save changes?").
#define RW_SAVE_DONE {IDS_SAVE_COMPLETED, IDS_SAVE_INCOMPLETE}
// Used through RW_SAVE alone, where it fills refusedSays beside kRefusalBox: a refused save thus
// has the editor's own sentence as well as the server's text. The 0 fills the second place of the
// pair and stands for no string. Since unload-scope is also a RW_SAVE row, a refusal of that step
// carries the same words, even when File > Refresh sent it.
#define RW_SAVE_FAILED {IDS_SAVE_FAILED, 0}
// The pairs are macros because a braced list can initialise an array member of a row, while a
// named array constant could not be copied into one. Two zeros mean that the editor adds no words
// of its own; the outcome may still show something. A refused RW_LOAD, for example, has RW_NONE in
// refusedSays but kRefusalBox as its place, so the server's text appears alone.
#define RW_NONE {0, 0}
// Goes into notKnownSays, never into refusedSays, so that a time-out is not reported as a failure.
// The five row macros all use it. Rows written out by hand choose for themselves: lock-database
// and exit-client take it, while abort-command, abort-file and keep-alive have RW_NONE there and
// so stay silent when no answer comes.
#define RW_NO_ANSWER {kNoAnswer, 0}

// What a load shows: the answer's data in place of the editor's.
#define RW_LOAD(subject, command)                                                                       \
  {subject, command, RW_NONE, "the data as the server holds it", kRefusalBox, RW_NONE,                  \
   "the data shown before, unchanged", RW_NO_ANSWER, "the data shown before, unchanged; the late answer loaded"}
// A change of one object (an object manager's OK or Remove, an editor's OK).
#define RW_OBJECT(subject, command)                                                                     \
  {subject, command, RW_NONE, "the object as the server took it", kRefusalBox, RW_NONE,                 \
   "the object as it was; the edit still open", RW_NO_ANSWER,                                           \
   "the edit kept; the late answer puts the object as the server did it"}
// A question whose answer fills a window (a key, a certificate, a look-up).
#define RW_ASK(subject, command)                                                                        \
  {subject, command, RW_NONE, "the answer in its window", kRefusalBox, RW_NONE, "the window as it was",  \
   RW_NO_ANSWER, "the window as it was; the late answer fills it"}
// A save's part.
#define RW_SAVE(subject, command)                                                                       \
  {subject, command, RW_SAVE_DONE, "the policy unmodified", kRefusalBox, RW_SAVE_FAILED,                \
   "the policy still modified, the work kept", RW_NO_ANSWER,                                            \
   "the policy still modified, the work kept; the late answer: saved, or the refusal"}
// A long operation: its report window holds the server's lines.
#define RW_OPERATION(subject, command)                                                                  \
  {subject, command, RW_NONE, "the report with the server's notes", kRefusalReport, RW_NONE,            \
   "the report with the server's reason", RW_NO_ANSWER,                                                 \
   "the report says no answer yet; the late answer's lines added"}

// The initialisers are positional, so a row must keep the order of the struct's fields: the done
// group, the refused group, then the not known group. A subject without a star has to be compared
// whole: "get-user" is also the beginning of "get-users-list" and "get-user-group", which have
// rows of their own. Only "modify-*" and "remove-*" match by what stands before the star, so
// "modify-x" would fall under the first. New rows go above the last one, as a reader stops at its
// null subject. An empty text in a row, as in keep-alive, means nothing to show and does not end
// the table.
const RwRequestOutcome kOutcomes[] = {
    // Start-up, File > Open's and File > Refresh's loads.
    {"lock-database", "start-up; File > Open", RW_NONE, "the granted permissions", kRefusalBox, RW_NONE,
     "read-only", RW_NO_ANSWER, "read-only until the answer"},
    RW_LOAD("load-conf-objects", "start-up; File > Refresh"),
    RW_LOAD("load-setup-objects", "start-up; File > Refresh"),
    RW_LOAD("load-encryption-methods", "start-up; File > Refresh"),
    RW_LOAD("get-users-list", "start-up; File > Refresh; Manage > Users"),
    RW_LOAD("get-keys-list", "start-up; File > Refresh; Manage > Keys"),
    RW_LOAD("get-global-object-names", "start-up (global)"),
    RW_LOAD("load-rules", "start-up; File > Open; File > Refresh"),
    RW_LOAD("load-command", "start-up; File > Open; File > Refresh"),
    RW_LOAD("load-global-rules", "start-up (global)"),
    // The store's first step of a save (and of a reload): a save's words.
    RW_SAVE("unload-scope", "File > Save and every save; File > Refresh"),
    RW_LOAD("register-service", "start-up"),
    // Saves.
    RW_SAVE("send-conf-objects", "File > Save; Save As; Exit's Yes; File > Delete's save"),
    RW_SAVE("store-rules", "File > Save; Save As; Exit's Yes; File > Delete's save"),
    RW_SAVE("store-command", "File > Save; Save As; File > New; File > Delete"),
    RW_SAVE("store-objects", "File > Save"),
    RW_SAVE("chksum-conf-objects", "File > Save"),
    RW_SAVE("chkdup-conf-objects", "File > Save"),
    {"send-properties", "Policy > Properties' OK", {IDS_PROPERTIES_SAVED, 0}, "the properties as taken",
     kRefusalBox, RW_NONE, "the sheet still open, the edit kept", RW_NO_ANSWER,
     "the edit kept; the late answer: taken, or the refusal"},
    // The object managers and editors.
    RW_OBJECT("modify-*", "Manage > every kind: New, Edit's OK"),
    RW_OBJECT("remove-*", "Manage > every kind: Remove"),
    RW_OBJECT("set-user", "Manage > Users: OK"),
    RW_OBJECT("set-template", "Manage > Users: OK"),
    RW_OBJECT("set-user-group", "Manage > Users: OK"),
    RW_OBJECT("set-ext-usr-group", "Manage > Users: OK"),
    RW_OBJECT("delete-user", "Manage > Users: Remove"),
    RW_OBJECT("delete-template", "Manage > Users: Remove"),
    RW_OBJECT("delete-user-group", "Manage > Users: Remove"),
    RW_OBJECT("delete-ext-usr-group", "Manage > Users: Remove"),
    RW_OBJECT("set-spi-key", "Manage > Keys: OK"),
    RW_OBJECT("delete-spi-key", "Manage > Keys: Remove"),
    RW_OBJECT("set-isakmp-key", "an encryption page's OK"),
    RW_OBJECT("delete-isakmp-key", "an encryption page's OK"),
    RW_OBJECT("set-pki-host-cert", "a certificate tab's OK"),
    RW_OBJECT("set-pki-ca-cert", "a certificate authority's page"),
    RW_OBJECT("snmp-set-info", "a router's SNMP tab: Set"),
    RW_ASK("get-user", "Manage > Users: Edit"),
    RW_ASK("get-template", "Manage > Users: Edit"),
    RW_ASK("get-user-group", "Manage > Users: Edit"),
    RW_ASK("get-ext-usr-group", "Manage > Users: Edit"),
    RW_ASK("get-spi-key", "Manage > Keys: Edit"),
    RW_ASK("check-spi-key", "a key's page"),
    RW_ASK("process-spi-key", "a key's page"),
    RW_ASK("get-dh-key", "an encryption page: Get"),
    RW_ASK("get-dh-key-skip", "an encryption page: Get"),
    RW_ASK("get-cert-key", "an encryption page: Get"),
    RW_ASK("get-cert-key-skip", "an encryption page: Get"),
    RW_ASK("cert-query", "a key viewer"),
    RW_ASK("cert-query-skip", "a key viewer"),
    RW_ASK("get-isakmp-key", "the shared secret dialog"),
    RW_ASK("gen-pki-cert-req", "a certificate tab: Generate"),
    RW_ASK("get-pki-host-cert", "a certificate tab"),
    RW_ASK("get-pki-ca-cert", "a certificate authority's page"),
    RW_ASK("get-pki-ca-cert-b64", "a certificate authority's page"),
    RW_ASK("get-ufp-dictionary", "a URI resource's UFP page"),
    RW_ASK("ldap-fetch-branches", "an account unit's page: Fetch"),
    RW_ASK("ldap-fetch-fingerprints", "an account unit's page: Fetch"),
    RW_ASK("snmp-fetch-ifs", "a machine's Interfaces tab: Get"),
    RW_ASK("snmp-fetch-vlans", "a switch's page: Get"),
    RW_ASK("snmp-fetch-info", "a router's SNMP tab: Get"),
    RW_ASK("resolve-name", "a General page: Get address; a service's page"),
    RW_ASK("fetch-nxversion", "a machine's General page: Get"),
    RW_ASK("gen-skey-chain", "a user's S/Key page"),
    RW_ASK("apply-rules-selection", "Policy > Queries: Apply"),
    // Verify, view, install and what goes with them.
    RW_OPERATION("verify-filter", "Policy > Verify"),
    RW_OPERATION("verify-routers-filter", "Policy > Access Lists: Verify"),
    RW_OPERATION("view-filter", "Policy > View"),
    RW_OPERATION("view-routers-filter", "Policy > Access Lists: View"),
    RW_OPERATION("install-filter", "Policy > Install"),
    RW_OPERATION("uninstall-filter", "Policy > Uninstall"),
    RW_OPERATION("database-download", "Policy > Install Database"),
    RW_OPERATION("do-command", "Policy > Verify, View, Install of bandwidth and compression"),
    RW_OPERATION("fetch-product-statuses", "File > Installed Policies: Show"),
    RW_LOAD("get-candidates", "Policy > Install; Uninstall; Install Database"),
    RW_LOAD("get-installed-candidates", "File > Installed Policies"),
    RW_LOAD("load-installed-rulebase", "File > Installed Policies: Show Policy"),
    RW_LOAD("load-target-objects", "File > Installed Policies: Show Policy"),
    {"unload-target-objects", "leaving an installed policy", RW_NONE, "the editor's own policy again", kRefusalBox,
     {IDS_UNLOAD_TARGET_FAILED, 0}, "the editor's own policy again", RW_NO_ANSWER, "the editor's own policy again"},
    {"abort-command", "an operation window's Abort", RW_NONE, "the report says aborted", kRefusalBox, RW_NONE,
     "the operation still running", RW_NONE, "the window ends after its abort time-out"},
    // File transfers.
    RW_ASK("send-file-init", "a file sent to the server"),
    RW_ASK("send-file-block", "a file sent to the server"),
    RW_ASK("rcv-file-init", "a file fetched from the server"),
    RW_ASK("rcv-file-block", "a file fetched from the server"),
    RW_ASK("store-set-in-file", "a set kept in a server file"),
    RW_ASK("load-set-from-file", "a set read from a server file"),
    {"abort-file", "a transfer window's Abort", RW_NONE, "the transfer ended", kRefusalNone, RW_NONE, "",
     RW_NONE, ""},
    // The session's own.
    {"keep-alive", "the keep-alive timer", RW_NONE, "", kRefusalNone, RW_NONE, "", RW_NONE, ""},
    {"exit-client", "File > Exit", RW_NONE, "the program ends", kRefusalBox, RW_NONE, "the program ends",
     RW_NO_ANSWER, "the program ends"},
    {nullptr, nullptr, RW_NONE, nullptr, kRefusalNone, RW_NONE, nullptr, RW_NONE, nullptr},
};

}  // namespace

// The array decays to a pointer here and its length is lost, so a caller can't use sizeof and must
// rely on the null subject to stop. The rows are const and have static storage: the pointer stays
// valid while the program runs, and nobody frees it. This is the one way to the table from
// outside, since the array itself has internal linkage.
const RwRequestOutcome *RwRequestOutcomes() { return kOutcomes; }
