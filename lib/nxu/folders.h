// Folders the programs make for their own files: settings, recovery copies.
#pragma once

#include <string>

// Makes path and every missing folder above it, each new one the owner's
// alone (0700): on a fresh account even the data folder's parents (~/.local)
// may not exist yet. Empty when path is a folder afterwards; else which folder
// could not be made, and why ("PATH: reason").
std::string nx_make_folders(std::string path);

// The temporary folder: $TMPDIR when it names a folder by an absolute path,
// else /tmp.
std::string nx_temp_folder();

// Makes a new folder under the temporary folder, the owner's alone (0700),
// named prefix and six characters nobody can know before (mkdtemp): in a
// folder every user writes in, a name known in advance could have been made
// first by another user, who would then read what is put in it. Empty when
// made, with made naming it; else why ("PATH: reason").
std::string nx_make_private_temp_folder(const std::string &prefix, std::string &made);
