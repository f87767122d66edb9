// Base64 (standard alphabet, "=" padding) with the optional
// "-----BEGIN label-----" / "-----END label-----" armour of mail-style files.
#pragma once

#include <cstdio>

#include "nxcert/bstream.h"

// Writes the Base64 text of the stream, 64 characters a line, armoured when a
// label is given.
void Bstream_B64encode(const Bstream &in, FILE *out, const char *label);
// Reads Base64 text (after the BEGIN line when a label is given; the label
// "-----" takes any BEGIN line). 0, or -1 on a character that breaks a quartet
// or input that ends before the BEGIN line.
int Bstream_B64decode(Bstream &out, FILE *in, const char *label);
char Int2B64(int value);
int B64toInt(char c);
