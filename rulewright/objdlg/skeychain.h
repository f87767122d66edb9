// S/Key chains as the server sends them ("gen-skey-chain" with the whole
// chain): one password line per line, a tab between a line's fields. They
// are printed, last line first and numbered down to 1, under a
// "- CONFIDENTIAL -" header on every page, or written to a text file.
#pragma once

#include <string>

class CDC;
class CWnd;

// Where things go on a printed page, in the printer's device units.
struct SKeyPageLayout {
  int topMargin;     // 0.75 inch
  int leftMargin;    // 0.75 inch
  int headerHeight;  // the header's line: 20 points and 2 between lines
  int bodyHeight;    // a chain line: 10 points and 2
  int headerFont;    // character heights of the two fonts
  int bodyFont;
  int firstLine;     // the first chain line's top
  int linesPerPage;  // chain lines on a page, none in the bottom margin
};

// From the printer's pixels per inch across and down and its page height.
SKeyPageLayout ComputeSKeyPageLayout(int dpiX, int dpiY, int pageHeight);

// With a chain text, starts a pass over it and returns null; each later call
// (chain null) returns the next formatted line, last chain line first, as
// "%3d) " and the line with each tab made " - ", ending in a line break; null
// at the end. Lines are numbered from their count, whatever passes came
// before. The returned text is valid until the next call.
const char *NextSKeyChainLine(const char *chain);

// Asks for a printer and prints the chain, or, when the user prints to a
// file, asks for the file and writes the chain's lines to it (made readable
// by the user only: it holds every password). 1 when printed or written.
int PrintSKeyChain(const char *chain, CWnd *parent);
// The printing itself on a printer DC: a document "S/Key Chain" of as many
// pages as the lines take. 1 when the document was printed whole.
int PrintSKeyChainPages(CDC &dc, const char *chain);
