/*
 * Turns byte streams into Base64 lines and back through stdio files. The decoder reads a line in
 * pieces, shifts six bits per character into a value, and moves each finished quartet into a fixed
 * block that is emptied into the output when nearly full. Its quartet state lives across pieces,
 * so line breaks may fall anywhere. The output is cleared only after the BEGIN line is found, so a
 * failed search leaves it unchanged.
 */
#include "nxcert/base64.h"

#include <cstring>
#include <strings.h>
#include <string>

#include "nxu/error.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool is_b64(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One piece of a line: at most 99 characters, trailing white space removed.
bool read_piece(FILE *in, char *piece)
{
    // A longer line simply arrives as several pieces, the next call going on where this one
    // stopped.
    if (!fgets(piece, 100, in))
        return false;
    size_t n = strlen(piece);
    while (n > 0 && is_blank(static_cast<unsigned char>(piece[n - 1])))
        piece[--n] = '\0';
    return true;
}

std::string armour_text(const char *what, const char *label)
{
    // Gives "-----BEGIN" with no tail; as the decoder compares only that many characters, any
    // label after it matches.
    if (strcmp(label, "-----") == 0)
        return std::string("-----") + what;
    return std::string("-----") + what + " " + label + "-----";
}

} // namespace

char Int2B64(int value)
{
    // The mask drops the higher bits, so the encoder can pass a shifted value as it is.
    return kAlphabet[value & 63];
}

int B64toInt(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Any other character reads as 0, the same as 'A', so the decoder tests with is_b64 first.
    return 0;
}

void Bstream_B64encode(const Bstream &in, FILE *out, const char *label)
{
    if (label)
        fprintf(out, "-----BEGIN %s-----\n", label);
    const unsigned char *p = in.Data();
    int n = in.Length();
    int i = 0;
    int groups = 0;
    char quad[5] = {0, 0, 0, 0, 0};
    for (; i + 3 <= n; i += 3) {
        // The bytes 4D 61 6E make 0x4D616E, whose six-bit parts 19, 22, 5 and 46 are written as
        // "TWFu".
        unsigned v = static_cast<unsigned>(p[i]) << 16 | static_cast<unsigned>(p[i + 1]) << 8 | p[i + 2];
        quad[0] = Int2B64(static_cast<int>(v >> 18));
        quad[1] = Int2B64(static_cast<int>(v >> 12));
        quad[2] = Int2B64(static_cast<int>(v >> 6));
        quad[3] = Int2B64(static_cast<int>(v));
        fputs(quad, out);
        // Sixteen groups fill 64 characters. The break is written only when bytes remain: 48 bytes
        // get just the closing newline below, while 49 bytes put their padded tail on a second
        // line.
        if (++groups % 16 == 0 && i + 3 < n)
            fputc('\n', out);
    }
    if (n - i == 1) {
        // The single byte fills the first character and two bits of the second; the other four
        // bits are zero.
        unsigned v = static_cast<unsigned>(p[i]) << 16;
        fprintf(out, "%c%c==", Int2B64(static_cast<int>(v >> 18)), Int2B64(static_cast<int>(v >> 12)));
    } else if (n - i == 2) {
        unsigned v = static_cast<unsigned>(p[i]) << 16 | static_cast<unsigned>(p[i + 1]) << 8;
        fprintf(out, "%c%c%c=", Int2B64(static_cast<int>(v >> 18)), Int2B64(static_cast<int>(v >> 12)),
                Int2B64(static_cast<int>(v >> 6)));
    }
    fputc('\n', out);
    if (label)
        fprintf(out, "-----END %s-----\n", label);
}

int Bstream_B64decode(Bstream &out, FILE *in, const char *label)
{
    char piece[100];
    std::string begin, end;
    if (label) {
        begin = armour_text("BEGIN", label);
        end = armour_text("END", label);
        for (;;) {
            if (!read_piece(in, piece)) {
                if (error_log_verbose)
                    error_log_print(0, 0, "Bstream_B64decode: EOF before start of data");
                return -1;
            }
            // Only the prefix is compared, without regard to case; earlier lines and the rest of
            // this one are passed over.
            if (strncasecmp(piece, begin.c_str(), begin.size()) == 0)
                break;
        }
    }

    out = Bstream();
    unsigned char block[1024];
    int used = 0;
    int position = 0;  // 0-3 within the current quartet
    int padding = 0;
    unsigned value = 0;
    bool stopped_on_end = false;
    bool done = false;
    int result = 0;
    while (!done && read_piece(in, piece)) {
        bool had_padding = false;
        for (const char *c = piece; *c; ++c) {
            int ch = static_cast<unsigned char>(*c);
            if (is_blank(ch))
                continue;
            int v;
            if (ch == '=') {
                v = 0;
                ++padding;
                had_padding = true;
            } else if (is_b64(ch)) {
                v = B64toInt(static_cast<char>(ch));
            } else {
                // A character outside the alphabet always ends the decoding. Inside a quartet it
                // is an error; between quartets it is a normal stop, which is how the dash of an
                // END line finishes the data.
                if (error_log_verbose)
                    error_log_print(0, 0, "Illigal character %d (%c) - %d", ch, ch, position);
                if (position != 0)
                    result = -1;
                else if (label && strncasecmp(piece, end.c_str(), end.size()) == 0)
                    stopped_on_end = true;
                done = true;
                break;
            }
            value = value << 6 | static_cast<unsigned>(v);
            if (++position == 4) {
                unsigned char three[3] = {static_cast<unsigned char>(value >> 16),
                                          static_cast<unsigned char>(value >> 8),
                                          static_cast<unsigned char>(value)};
                // Each "=" takes one byte off the quartet: "TQ==" has two, so only 4D is kept. The
                // clamp stops the count from going below zero.
                int keep = 3 - (padding > 3 ? 3 : padding);
                for (int k = 0; k < keep; ++k)
                    block[used++] = three[k];
                position = 0;
                value = 0;
                // Up to 1021 bytes used, another three still fit in the 1024; beyond that the
                // block must be emptied first.
                if (used > 1021) {
                    if (error_log_verbose)
                        error_log_print(0, 0, "Bstream_B64decode: moving to buf");
                    out.Append(block, used);
                    used = 0;
                }
            }
        }
        // The rest of the padded piece is still decoded, but no further piece is read, so a
        // following END line stays in the file.
        if (had_padding)
            done = true;
    }
    // Decoding that ends on padding or at the end of input never sees the END
    // line; that is only traced, as it loses no data.
    if (result != 0)
        return result;  // bytes still in the block are dropped with the broken quartet
    if (label && !stopped_on_end && error_log_verbose)
        error_log_print(0, 0, "Bstream_B64decode: unexpected end of stream");
    out.Append(block, used);
    return result;
}
