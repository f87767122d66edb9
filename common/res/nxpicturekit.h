// The suite's own pictures in one style: flat shapes with a navy edge, drawn
// on a 16 x 16 design grid and scaled to the size asked, so that a picture
// reads the same as a 16 x 16 tool button and as a 32 x 32 menu icon. The
// pixels are the character rows of platform/qt/bitmaps.h ('.' is white, the
// rest hex colour digits).
#pragma once

#include <string>
#include <vector>

// A picture being drawn: size x size pixels in the design grid's units.
class NxPictureCanvas {
public:
  NxPictureCanvas(int width, int height, char fill);
  int Width() const { return m_w; }
  int Height() const { return m_h; }
  const std::string &Pixels() const { return m_px; }
  // Where the 16 x 16 design grid lies: its left top pixel and pixels per unit.
  void Place(double x, double y, double scale);

  // Shapes in design units (0..16); c is a colour digit, edge the outline's.
  void Rect(double x0, double y0, double x1, double y1, char c);
  void Frame(double x0, double y0, double x1, double y1, double width, char c);
  void Disc(double cx, double cy, double r, char c);
  void Ring(double cx, double cy, double r, double width, char c);
  void Line(double x0, double y0, double x1, double y1, double width, char c);
  // A filled polygon (even-odd), points as x, y pairs.
  void Polygon(const std::vector<double> &xy, char c);
  // A disc with an edge: the common ground of the action pictures.
  void Badge(char body, char edge);

private:
  template <typename Inside>
  void Paint(double x0, double y0, double x1, double y1, char c, Inside inside);
  int m_w, m_h;
  std::string m_px;
  double m_x = 0, m_y = 0, m_s = 1;
};

// The picture called name (icon_accept, tool_save, ...) at width x height
// pixels (the design grid fitted and centred); "" for a name the kit does not draw.
std::string NxDrawKitPicture(const std::string &name, int width, int height, char background = '.');
// A tool-bar strip: the named pictures side by side, each faceWidth x
// faceHeight on background.
std::string NxDrawKitStrip(const std::vector<const char *> &names, int faceWidth, int faceHeight, char background);
// The one-bit form of a picture of width x height drawn on key, for a black
// and white page: the edges of its dark shapes black ('#'), their insides,
// the light colours and the key white ('.'), so that a filled shape prints
// as a line drawing and never as a solid blot.
std::string NxKitOutlineForm(const std::string &pixels, int width, int height, char key);
// Every name the kit draws, in families: "action", "track", "target",
// "tool".
std::vector<std::string> NxKitPictureNames(const char *family);
