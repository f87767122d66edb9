// The editor's pictures (product pictures and tool-bar faces), drawn once and
// handed to the layer's bitmap tables. Tool-bar pictures are named
// "RW_TOOLBAR_<menu id>".
#pragma once

void RwAddPictures();
