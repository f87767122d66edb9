// The page images of a PDF file the print job wrote, read back so a test
// can look at what went onto paper: each image's size, its form in the file
// (bits a sample, grey or colour) and its pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NxPdfImage {
  int width = 0, height = 0;
  int bits = 0;                  // bits a sample: 1 or 8
  int components = 0;            // 1 grey, 3 colour
  std::vector<uint8_t> samples;  // rows as the file holds them, each padded to a byte

  // Whether the pixel is ink (darker than mid-grey); outside the image, no.
  bool Dark(int x, int y) const;
};

// Reads the images of the file at path, in the order the file holds them
// (one a page, as the job writes them). False, with why, when the file is
// missing, too big or holds an image it cannot read.
bool NxReadPdfImages(const std::string &path, std::vector<NxPdfImage> *images, std::string *error);
