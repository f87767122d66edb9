// The references that stored sets make to objects: every value
// {type refobj, refname "#_NAME"} at any depth of a set. Every sheet, wizard
// and manager that names one object in another stores such a reference, so
// one walk finds them all, whatever key or list holds them: where an object
// is used, what follows its rename, what its removal must name. The markers
// an object carries while it is edited or sent ("#name", "#oldname": keys
// that begin with '#') name the object itself, never another, and are left
// out.
#pragma once

class NxSet;

// Whether set, at any depth, holds a reference to the object named name.
// An empty name is no object's and is never found.
bool NxHoldsReferenceTo(NxSet *set, const char *name);

// Every reference under set to the object named oldName names newName
// instead. Each changed reference is replaced in the set that holds it, so
// a reference set that other sets share is left as it is for them. Sets in
// skipped (when given: sets another owner keeps, such as the definitions a
// stored file is read against) are not entered. Gives how many changed.
class NxRefWalkSkip {
public:
  virtual ~NxRefWalkSkip() = default;
  virtual bool Skip(NxSet *set) const = 0;
};
int NxRetargetReferences(NxSet *set, const char *oldName, const char *newName, const NxRefWalkSkip *skipped = nullptr);
