// The words for requests whose answer the server has not given in time, and
// for the late answers that settle them.
#pragma once

#include "common/res/statusres.h"  // IDS_LATE_ANSWER_WAITS, the word the programs share
#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"

enum : UINT {
  IDS_SAVE_NOT_KNOWN = 63120,
  IDS_OBJECT_SAVE_NOT_KNOWN = 63121,
  IDS_OBJECT_REMOVAL_NOT_KNOWN = 63122,
  IDS_OBJECT_SAVED_LATE = 63123,
  IDS_OBJECT_NOT_SAVED_LATE = 63124,
  IDS_OBJECT_REMOVED_LATE = 63125,
  IDS_OBJECT_NOT_REMOVED_LATE = 63126,
  IDS_INSTALLED_LIST_NOT_KNOWN = 63127,
  IDS_COMMAND_REFUSED = 63128,
  IDS_INSTALLED_LIST_REFUSED = 63129,
  IDS_REFUSAL_NO_REASON = 63130,
  // The commands a refusal names.
  IDS_COMMAND_SAVE = 63131,
  IDS_COMMAND_INSTALL = 63132,
  IDS_COMMAND_UNINSTALL = 63133,
  IDS_COMMAND_REFRESH = 63134,
  IDS_COMMAND_VERIFY = 63135,
  IDS_COMMAND_VIEW = 63136,
  IDS_COMMAND_INSTALL_DATABASE = 63137,
  IDS_COMMAND_INSTALLED_POLICIES = 63138,
  IDS_COMMAND_OPEN = 63139,
  IDS_COMMAND_LOGIN = 63140,
  // A gateway's OK whose peer (sharing its secret) the server would not update.
  IDS_PEER_UPDATE_REFUSED = 63141,
  IDS_COMMAND_IMPORT_ACCESS_LIST = 63142,
  // What a command that makes objects one by one made before the server
  // refused one: kept, here and on the server.
  IDS_COMMAND_NEW = 63144,
  // An object's removal whose request met the connection's close.
  IDS_OBJECT_REMOVAL_LOST = 63206,
  IDS_COMMAND_PROPERTIES = 63185,
  IDS_COMMAND_SHOW_POLICY = 63191,
  // Show Policy whose answers did not come: the policy in front stays.
  IDS_INSTALLED_POLICY_NOT_SHOWN = 63377,
  IDS_NAME_READ_USERS = 63202,
  IDS_NAME_READ_KEYS = 63203,
  IDS_NAME_SAVE_OBJECTS = 63204,
  // What a refusal names when no command a person picked names it.
  IDS_NAME_OBJECT_SAVE = 63193,
  IDS_NAME_OBJECT_REMOVAL = 63194,
  // ... and when the object in hand is known: its name (and the name it had).
  IDS_NAME_SAVE_OF = 63300,
  IDS_NAME_REMOVAL_OF = 63301,
  IDS_NAME_RENAME_OF = 63302,
  IDS_NAME_READ_USER = 63195,
  IDS_NAME_READ_TEMPLATE = 63196,
  IDS_NAME_READ_GROUP = 63197,
  IDS_NAME_READ_KEY = 63198,
  IDS_NAME_RESOLVE = 63199,
  IDS_NAME_CHECK_KEY = 63200,
  // What became of a change whose command the server refused.
  IDS_PROPERTIES_GO_WITH_SAVE = 63186,
  // A save's parts: those the server did not store, and those it stored.
  IDS_PARTS_NOT_STORED = 63187,
  IDS_PARTS_STORED = 63188,
  // ... and those whose answer has not come: not known.
  IDS_PARTS_NOT_KNOWN = 63291,
  // What the other refusals name when no command does.
  IDS_NAME_LOCK = 63297,
  IDS_NAME_READ_POLICY = 63298,
  IDS_NAME_READ_TARGETS = 63299,
  IDS_NAME_LEAVE_INSTALLED = 63311,
  IDS_NAME_EXIT = 63312,
  IDS_NAME_ABORT = 63313,
  IDS_SAVE_PART_OBJECTS = 63189,
  IDS_SAVE_PART_RULES = 63190,
  // A change of several requests: refused, what the server took goes back;
  // cut or unanswered, what went through is named and the rest not known.
  IDS_CHANGE_TAKEN_BACK = 63330,
  IDS_CHANGE_NOT_TAKEN_BACK = 63331,
  IDS_CHANGE_NOT_KNOWN = 63332,
  IDS_CHANGE_LOST = 63333,
  IDS_CHANGE_TOOK_BEFORE = 63334,
  IDS_CHANGE_KEPT_HERE = 63335,
  IDS_CHANGE_KEPT_ASIDE = 63336,
  IDS_PART_UPDATE_OF = 63337,
  IDS_PART_REMOVAL_OF = 63338,
  IDS_CHANGE_TOOK_ONLY = 63339,
  // Of a change refused at a part after others went through: that part.
  IDS_CHANGE_REFUSED_PART = 63340,
  IDS_PART_SAVE_OF = 63342,
  IDS_PART_SAVE_NAMED_OF = 63343,
  IDS_CHANGE_NOT_SENT = 63345,
  // A removed gateway's part: the secret a peer shared with it.
  IDS_PART_SECRET_REMOVAL = 63390,
  // A save refused by its late answer: what it gave here, taken back.
  IDS_CHANGE_TAKEN_BACK_HERE = 63391,
  // A change's reads, named as reads: an object read afresh before its
  // update, a gateway's secret read before its removal.
  IDS_PART_READ_OF = 63392,
  IDS_PART_SECRET_READ = 63393,
  // A removal the server took whose rest the close cut: the copy holds the
  // object and what names it as before.
  IDS_CHANGE_COPY_AS_BEFORE = 63397,
  // A removal the server took whose rest waits for a part's late answer:
  // the object and what names it stay here as before until then.
  IDS_CHANGE_REST_WAITS = 63431,
  // A part whose take-back the server would not take and that no Save
  // sends (an entry of the users file, a key, a pair's secret).
  IDS_CHANGE_NOT_TAKEN_BACK_HELD = 63452,
  // A save refused by its late answer after a policy Save stored it: put
  // back here, kept by the server until the next Save.
  IDS_CHANGE_BACK_HERE_SAVED = 63487,
  // A file's block that the server took in no time: the copy stopped, and
  // what of it had gone (or come).
  IDS_FILE_SENT_NOT_KNOWN = 63474,
  IDS_FILE_FETCHED_NOT_KNOWN = 63475,
  // A pair's secret given with a gateway's OK, named in its late refusal.
  IDS_NAME_SECRET_SAVE = 63476,
  // The rules a late outcome left out (a take-back, a late removal): each
  // would have meant more than it did. Each rule's line: the rule with its
  // tab (and rule base), and what its cell would have read.
  IDS_RULES_LEFT_OUT_BY_TAKE_BACK = 63471,
  IDS_RULE_OF_TAB = 63571,
  IDS_TAB_IN_RULE_BASE = 63572,
  IDS_RULE_CELL_WOULD_READ = 63573,
  IDS_RULE_CELL_INSTEAD_OF = 63574,
  IDS_RULE_CELL_LEAVES_OUT_LESS = 63575,
  IDS_RULE_CELL_TAKES_IN_MORE = 63576,
  IDS_RULE_LEFT_OUT_WITH = 63577,
  IDS_RULE_CELL_READING = 63592,
  IDS_RULE_CELL_READS_ANY = 63578,
  IDS_RULE_CELL_READS_ALL = 63579,
  IDS_RULE_CELL_READS_ORIGINAL = 63580,
  // The words of the cells, by RuleCellRole (from RULECELL_SOURCE).
  IDS_RULE_CELL_SOURCE = 63581,
  // A router import whose objects' saves wait for a late answer: what
  // waits with them, and, refused late, that nothing of it stays.
  IDS_IMPORT_RULE_BASE_WAITS = 63488,
  IDS_IMPORT_DROPPED = 63489,
  // An edit's OK given after the server took its object's removal (its
  // late answer come while the sheet stood): nothing of it is sent.
  IDS_EDIT_OBJECT_REMOVED = 63497,
  // A rename refused late after a later sheet saved the object under its
  // new name, which the server made anew: only the name goes back, the
  // object keeping what that sheet gave.
  IDS_PART_RENAME_LATER_KEPT = 63498,
  // A late refusal's take-back, read back from the server: what was sent
  // so that the server holds what is shown here, and a rename the server
  // had taken, made back there.
  IDS_CHANGE_SENT_AGAIN = 63521,
  IDS_PART_RENAME_BACK = 63522,
  // A rename's referrer held behind a part refused late, which a later
  // sheet saved meanwhile: only its naming of the new name goes back.
  IDS_PART_NAME_BACK_KEPT = 63523,
  // The properties sent with the sheet's OK, their answer not come, and
  // what its late answer says; as the changes not answered name them.
  IDS_PROPERTIES_NOT_KNOWN = 63620,
  IDS_PROPERTIES_SAVED_LATE = 63621,
  IDS_PART_PROPERTIES = 63622,
  // Show Policy whose late answer came: the installed policy is still not shown.
  IDS_INSTALLED_POLICY_LATE = 63623,
  // What a late refusal names of a request whose window told a refusal in
  // time in its own words.
  IDS_NAME_PROCESS_KEY = 63624,
  IDS_NAME_GET_KEY = 63625,
  IDS_NAME_READ_CERTIFICATE = 63626,
  IDS_NAME_CERT_REQUEST = 63627,
  IDS_NAME_READ_DICTIONARY = 63628,
  IDS_NAME_FETCH_ACCOUNT_UNIT = 63629,
  IDS_NAME_GET_INTERFACES = 63630,
  IDS_NAME_GET_SNMP = 63631,
  IDS_NAME_GET_VERSION = 63632,
  IDS_NAME_SKEY_CHAIN = 63633,
  IDS_NAME_APPLY_QUERY = 63634,
  IDS_NAME_SEND_FILE = 63635,
  IDS_NAME_FETCH_FILE = 63636,
  IDS_NAME_RUN_COMMAND = 63637,
  IDS_NAME_READ_SECRET = 63638,
  // A policy Save whose answer has not come, as the changes not answered name it.
  IDS_PART_POLICY_SAVE = 63639,
};

// Adds its string table (start-up, with the editor's other tables).
void RwAddAnswerResources();

// The words of id with name (or first and second) in their places, a
// missing name as nothing; the table is added first where it is not yet.
CString RwAnswerText(UINT id, const char *name);
CString RwAnswerText(UINT id, const char *first, const char *second);
