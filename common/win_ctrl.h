// Window and file functions the dialogs and controls share: string copies,
// bringing a window to the front, moving one out of the way, bitmap
// resources with their palettes, a file search along PATH and activating one
// of this program's windows by its caption.
#pragma once

#include "platform/qt/dib.h"
#include "platform/qt/gdi.h"
#include "platform/qt/window.h"
#include "platform/qt/winutil.h"

// A copy in memory from new[] (length + 1), or null for null. The caller
// frees it with delete[].
char *DupString(const char *text);

// Raises the window above every normal window; it stays topmost only when
// keepTopmost is non-zero. Returns keepTopmost when non-zero, else whether
// the last re-ordering succeeded.
BOOL BringWindowToFront(HWND h, int keepTopmost);

// Moves the window off the horizontal line through the given top (or, when
// its rectangle holds neither top corner, bottom) corners: up so that its
// bottom is 20 pixels above the line when it fits there, else down so that
// its top is 40 pixels below it when it fits on the screen. A window that
// holds none of the four corners stays.
void MoveWindowOffPoints(CWnd *wnd, int left, int top, int right, int bottom);

// Where the file (its directories dropped) lies: for driver names
// (IsDriverExtension) first the system's library folders, then each absolute
// folder of PATH in order. Never the current folder: a file planted there
// must not be taken for the real one. The folder found stays valid until the
// next call; null when none holds it.
const char *FindFileOnPath(const char *fileName);
// Whether directory (one trailing separator dropped) holds the file's last
// path component.
bool FileExistsInDir(const char *directory, const char *fileName);

// Restores and brings to the front the first of this program's top-level
// windows whose caption starts with prefix (case-sensitive) and, when tag is
// non-zero, whose user data word (GWL_USERDATA) is tag. FALSE when none matches.
BOOL ActivateWindowByTitle(const char *prefix, LONG_PTR tag);

// The bitmap resource name as a bitmap with the resource's own colours, and
// its palette through palette (null when the picture has more than 8 bits a
// pixel). Null when there is no such resource. The caller deletes both.
HBITMAP LoadDibResource(HINSTANCE instance, const char *name, HPALETTE *palette);
// A palette of 2^biBitCount entries from the colour table after the info
// header, count set to that number; 0 entries and null for more than 8 bits.
HPALETTE CreateDibResourcePalette(const BITMAPINFOHEADER *header, int *count);
