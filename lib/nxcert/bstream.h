// Byte runs and texts of the certificate library. A Bstream is an owned run of
// bytes that decoders consume from the front without copying; a String is an
// owned NUL-terminated text with its length. Both copy deeply.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class String {
public:
    String() = default;
    String(const char *chars, int length);
    String(const char *text);
    String(const String &other);
    String &operator=(const String &other);
    String(String &&other) noexcept;
    String &operator=(String &&other) noexcept;
    ~String();

    String &operator+=(const String &other);
    String operator+(const String &other) const;
    bool operator==(const String &other) const;
    bool operator!=(const String &other) const { return !(*this == other); }

    int Length() const { return length_; }
    // The text; null for a default-constructed empty string.
    const char *Data() const { return text_; }
    void Print() const;

private:
    void Assign(const char *chars, int length);
    char *text_ = nullptr;
    int32_t length_ = 0;
};

class Bstream {
public:
    Bstream() = default;
    Bstream(int length, const unsigned char *bytes);
    Bstream(const char *text);
    Bstream(const String &text);
    Bstream(const Bstream &other);
    Bstream &operator=(const Bstream &other);
    Bstream(Bstream &&other) noexcept;
    Bstream &operator=(Bstream &&other) noexcept;
    ~Bstream() = default;

    bool operator==(const Bstream &other) const;
    bool operator!=(const Bstream &other) const { return !(*this == other); }
    bool operator<(const Bstream &other) const;
    Bstream operator+(const Bstream &other) const;
    Bstream &operator+=(const Bstream &other);

    int Length() const { return length_; }
    // Pointer to the first byte; null for an empty stream.
    const unsigned char *Data() const { return length_ ? store_.data() + start_ : nullptr; }
    String ToString() const;

    int Skip(int n);
    int Truncate(int n);
    int ReadByte(unsigned char &out);
    int PeekByte(unsigned char &out);
    void ResetPeek() { peek_ = 0; }
    unsigned char LastByte() const;
    void PopByte();
    Bstream Replace(const Bstream &pattern, const Bstream &replacement) const;
    bool IsDnSafe() const;

    int WriteToPath(const char *path) const;
    int WriteToFile(FILE *stream) const;
    void HexDump() const;
    void PrintHex() const;
    void PrintChars() const;
    String ToHexString() const;

    // Appends raw bytes; the decoders and encoders build their output with it.
    void Append(const unsigned char *bytes, int length);
    void AppendByte(unsigned char byte);

private:
    void Compact();
    std::vector<unsigned char> store_;
    int32_t start_ = 0;
    int32_t length_ = 0;
    int32_t peek_ = 0;
};

// The file's bytes, or (hex not 0) the bytes its hex text spells; empty on failure.
// Files are read whole, whatever their size and content.
Bstream File_to_Bstr(const char *path, int hex);
String File_to_String(const char *path);
// Bytes spelt by a hex text; empty when the text has an odd length.
Bstream Hex_to_Bstr(const char *hex);
