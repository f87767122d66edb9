// The editors of the encryption objects: a host's NXZ and SKIP schemes, the
// IKE properties of a host (its VPN tab's Edit), SPI keys and a user's NXZ
// and IKE client encryption. Each runs a sheet over a whole-tree copy of the
// object's set; OK hands the copy to the object, anything else drops it.
#pragma once

// Registers them (start-up).
void RwRegisterEncryptionObjectEditors();
