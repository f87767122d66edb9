// Folders the programs make for their own files: settings, recovery copies.
#pragma once

#include <string>

// Makes path and every missing folder above it, each new one the owner's
// alone (0700): on a fresh account even the data folder's parents (~/.local)
// may not exist yet. Empty when path is a folder afterwards; else which folder
// could not be made, and why ("PATH: reason").
std::string nx_make_folders(std::string path);
