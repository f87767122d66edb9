/*
 * Pulls the images out of a PDF by searching its bytes for fixed dictionary text, without parsing
 * objects or the cross-reference table. For each match, NxReadPdfImages takes size and form from
 * the dictionary around it, inflates the stream that follows and keeps the raw rows. Dark works
 * out the row length again from those fields to find a pixel, so the two formulas must stay alike.
 */
#include "platform/test/pdfimages.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr qint64 kMostFileBytes = qint64(64) << 20;
constexpr int kMostSide = 20000;

// The number after key in the dictionary text, -1 when it is not there.
long long NumberAfter(const QByteArray &dict, const char *key)
{
  qsizetype at = dict.indexOf(key);
  if (at < 0)
    return -1;
  at += qsizetype(strlen(key));
  while (at < dict.size() && dict[at] == ' ')
    ++at;
  qsizetype end = at;
  // Twelve digits at most, so the value cannot overflow a long long.
  while (end < dict.size() && end - at < 12 && dict[end] >= '0' && dict[end] <= '9')
    ++end;
  return end > at ? std::atoll(dict.mid(at, end - at).constData()) : -1;
}

}  // namespace

bool NxPdfImage::Dark(int x, int y) const
{
  if (x < 0 || y < 0 || x >= width || y >= height)
    return false;
  // Rows start on a whole byte: 10 one-bit grey pixels take (10 + 7) / 8 = 2 bytes.
  const size_t line = (size_t(width) * size_t(bits) * size_t(components) + 7) / 8;
  const uint8_t *row = samples.data() + size_t(y) * line;
  if (bits == 1)
    return !(row[x >> 3] & (0x80 >> (x & 7)));  // a grey sample of 0 is black
  int sum = 0;
  for (int c = 0; c < components; ++c)
    sum += row[size_t(x) * size_t(components) + size_t(c)];
  // Compares the mean with 128 without dividing: 100, 120 and 160 add up to 380, below 384, so
  // dark.
  return sum < 128 * components;
}

bool NxReadPdfImages(const std::string &path, std::vector<NxPdfImage> *images, std::string *error)
{
  // A failure further on leaves the images read before it in the list.
  images->clear();
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    *error = "cannot open " + path;
    return false;
  }
  if (file.size() > kMostFileBytes) {
    *error = path + " is too big to read back";
    return false;
  }
  const QByteArray data = file.readAll();
  for (qsizetype at = data.indexOf("/Subtype /Image"); at >= 0; at = data.indexOf("/Subtype /Image", at + 1)) {
    qsizetype open = data.lastIndexOf("<<", at), close = data.indexOf(">>", at);
    if (open < 0 || close < 0) {
      *error = "an image without its dictionary";
      return false;
    }
    const QByteArray dict = data.mid(open, close - open);
    NxPdfImage image;
    long long width = NumberAfter(dict, "/Width"), height = NumberAfter(dict, "/Height");
    long long bits = NumberAfter(dict, "/BitsPerComponent");
    image.components = dict.contains("/DeviceRGB") ? 3 : dict.contains("/DeviceGray") ? 1 : 0;
    if (width <= 0 || height <= 0 || width > kMostSide || height > kMostSide || (bits != 1 && bits != 8) ||
        !image.components || !dict.contains("/FlateDecode")) {
      *error = "an image of a form not read here: " + dict.toStdString();
      return false;
    }
    image.width = int(width);
    image.height = int(height);
    image.bits = int(bits);
    qsizetype begin = data.indexOf("stream", close);
    if (begin < 0) {
      *error = "an image without its data";
      return false;
    }
    begin += 6;
    // The line end after the keyword, CR LF or LF alone, is no part of the compressed data.
    if (begin < data.size() && data[begin] == '\r')
      ++begin;
    if (begin < data.size() && data[begin] == '\n')
      ++begin;
    qsizetype end = data.indexOf("endstream", begin);
    if (end < 0) {
      *error = "an image's data without its end";
      return false;
    }
    const size_t line = (size_t(width) * size_t(bits) * size_t(image.components) + 7) / 8;
    // At most 20000 * 3 * 20000 = 1.2 billion bytes, which fits the four-byte size below.
    const size_t want = line * size_t(height);
    // qUncompress takes the size it expects in four bytes ahead of the data.
    QByteArray packed(4, '\0');
    packed[0] = char((want >> 24) & 0xff);
    packed[1] = char((want >> 16) & 0xff);
    packed[2] = char((want >> 8) & 0xff);
    packed[3] = char(want & 0xff);
    packed += data.mid(begin, end - begin);
    const QByteArray raw = qUncompress(packed);
    // qUncompress gives an empty array for data it cannot inflate, so that case ends here too.
    if (size_t(raw.size()) < want) {
      *error = "an image's data is short: " + std::to_string(raw.size()) + " of " + std::to_string(want) + " bytes";
      return false;
    }
    image.samples.assign(raw.constData(), raw.constData() + want);
    images->push_back(std::move(image));
    // Goes on behind the stream, so that its compressed bytes are not searched for the next image.
    at = end;
  }
  return true;
}
