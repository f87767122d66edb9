// The rule-base wizard's answer files: the answers of a finished run are
// written to a pending file (its name recorded with the document), made the
// committed file when the policy is saved, and read back into the question
// tree when the next run of the template remembers the previous choices.
// A template names its file by `orderfile` in its question list; only a
// plain name in the current folder is used.
#pragma once

class NxSet;
class CRuleWizardNode;
class CWizardOrderFiles;

enum : int { RWORDER_READ = 0, RWORDER_WRITE = 1 };

// The most names the document's pending list takes; later ones are not recorded.
constexpr int kMaxPendingOrderFiles = 34;
// The longest word of an answer file.
constexpr int kMaxOrderWord = 1023;

// Whether the question list has an answer file that can be read (committed,
// or else pending).
bool HasOrderFile(NxSet *list);
// Reads the answers into the tree (RWORDER_READ) or writes the tree's answers
// to the pending file (RWORDER_WRITE, recording its name in `pending`).
// Nothing without a usable `orderfile`. Reading returns 0 when the file was
// damaged (what was read before stays), else 1.
int LoadOrSaveOrderFile(NxSet *list, CRuleWizardNode *tree, int mode, CWizardOrderFiles *pending);
