// Checks of the editor that the resource dialogs and the resource wizards
// share.
#pragma once

class CDataExchange;
class NxSet;

// An FTP resource must match GET, PUT or both: a saving exchange whose set
// has `method_val` "0" or empty shows message 186 and fails.
void CheckFtpMethodSelected(NxSet *set, CDataExchange *dx);
