// The entry a new interface of a machine starts with, wherever one is added
// by hand: the Interfaces tab of a machine's sheet and the gateway wizard's
// interfaces page give it the same settings, so that the interface's own
// editor and the machine's sheet keep it as it was made.
#pragma once

class NxSet;

// A new, unnamed interface entry of the machine whose set is `owner`: a new
// `uid`, traffic control off and the compression flags as the owner has the
// module, the setup's first log choice and "Any" addresses, and the
// default interface rate both ways. A new set, as `new NxSet` gives one.
NxSet *RwNewInterfaceEntry(NxSet *owner);
