/*
 * Keeps text and bytes in two owning types. String is a heap block with a length and a closing
 * NUL. Bstream is a window, start_ and length_, over a vector, so that reading from the front and
 * cutting at the end mostly move numbers instead of bytes; appending tidies the store first. peek_
 * is a lookahead position within that window. The file and hex helpers at the end answer failure
 * with an empty result, which a caller cannot tell from an empty input.
 */
#include "nxcert/bstream.h"
#include "nxu/atox.h"

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// ---------------------------------------------------------------- String

String::String(const char *chars, int length)
{
    Assign(chars, length);
}

String::String(const char *text)
{
    // A null text sets no block at all, which is why Print tests the pointer and the operators
    // test the length before they touch the characters.
    if (text)
        Assign(text, static_cast<int>(strnlen(text, INT_MAX)));
}

String::String(const String &other)
{
    if (other.text_)
        Assign(other.text_, other.length_);
}

String &String::operator=(const String &other)
{
    // Equal pointers mean the same object, or two strings without a block; neither needs a copy.
    if (other.text_ == text_)
        return *this;
    // The copy is complete before the old text is given up, so a failed allocation leaves this
    // string as it was.
    String copy(other);
    *this = std::move(copy);
    return *this;
}

String::String(String &&other) noexcept : text_(other.text_), length_(other.length_)
{
    // The source must let go of the block, or both destructors would delete it.
    other.text_ = nullptr;
    other.length_ = 0;
}

String &String::operator=(String &&other) noexcept
{
    if (this != &other) {
        delete[] text_;
        text_ = other.text_;
        length_ = other.length_;
        other.text_ = nullptr;
        other.length_ = 0;
    }
    return *this;
}

String::~String()
{
    delete[] text_;
    length_ = 0;
}

void String::Assign(const char *chars, int length)
{
    if (length < 0)
        length = 0;
    // The old block is deleted only after the new one is filled, so chars may point into the
    // current text.
    char *block = new char[static_cast<size_t>(length) + 1];
    if (length && chars)
        memcpy(block, chars, static_cast<size_t>(length));
    block[length] = '\0';
    delete[] text_;
    text_ = block;
    length_ = length;
}

String &String::operator+=(const String &other)
{
    *this = *this + other;
    return *this;
}

String String::operator+(const String &other) const
{
    String out;
    size_t total = static_cast<size_t>(length_) + static_cast<size_t>(other.length_);
    // The sum is taken in size_t, where two int lengths cannot overflow. A total too long for the
    // length field returns the left side alone, which makes += leave the string unchanged.
    if (total > INT_MAX)
        return *this;
    out.text_ = new char[total + 1];
    if (length_)
        memcpy(out.text_, text_, static_cast<size_t>(length_));
    if (other.length_)
        memcpy(out.text_ + length_, other.text_, static_cast<size_t>(other.length_));
    out.text_[total] = '\0';
    out.length_ = static_cast<int32_t>(total);
    return out;
}

bool String::operator==(const String &other) const
{
    if (length_ != other.length_)
        return false;
    // Two empty strings are equal whether or not they have a block; memcmp never sees their
    // pointers.
    return length_ == 0 || memcmp(text_, other.text_, static_cast<size_t>(length_)) == 0;
}

void String::Print() const
{
    printf("%s\n", text_ ? text_ : "");
}

// ---------------------------------------------------------------- Bstream

Bstream::Bstream(int length, const unsigned char *bytes)
{
    if (length > 0 && bytes)
        Append(bytes, length);
}

Bstream::Bstream(const char *text)
{
    if (text)
        Append(reinterpret_cast<const unsigned char *>(text), static_cast<int>(strnlen(text, INT_MAX)));
}

Bstream::Bstream(const String &text)
{
    Append(reinterpret_cast<const unsigned char *>(text.Data()), text.Length());
}

Bstream::Bstream(const Bstream &other)
{
    Append(other.Data(), other.length_);
}

Bstream &Bstream::operator=(const Bstream &other)
{
    if (this == &other)
        return *this;
    // Only the live window is copied, so skipped or truncated bytes are left behind and the new
    // window starts at 0.
    std::vector<unsigned char> copy(other.Data(), other.Data() + other.length_);
    store_ = std::move(copy);
    start_ = 0;
    length_ = other.length_;
    peek_ = 0;
    return *this;
}

Bstream::Bstream(Bstream &&other) noexcept
    : store_(std::move(other.store_)), start_(other.start_), length_(other.length_)
{
    // The window must be reset along with the store, or the source would claim bytes it no longer
    // has.
    other.store_.clear();
    other.start_ = other.length_ = other.peek_ = 0;
}

Bstream &Bstream::operator=(Bstream &&other) noexcept
{
    if (this != &other) {
        store_ = std::move(other.store_);
        start_ = other.start_;
        length_ = other.length_;
        peek_ = 0;
        other.store_.clear();
        other.start_ = other.length_ = other.peek_ = 0;
    }
    return *this;
}

bool Bstream::operator==(const Bstream &other) const
{
    if (length_ != other.length_)
        return false;
    return length_ == 0 || memcmp(Data(), other.Data(), static_cast<size_t>(length_)) == 0;
}

bool Bstream::operator<(const Bstream &other) const
{
    int common = length_ < other.length_ ? length_ : other.length_;
    if (common) {
        // Bytes compare as unsigned, so 7f comes before 80. When the common part is equal the
        // shorter stream comes first: 01 02 before 01 02 00.
        int c = memcmp(Data(), other.Data(), static_cast<size_t>(common));
        if (c != 0)
            return c < 0;
    }
    return length_ < other.length_;
}

Bstream Bstream::operator+(const Bstream &other) const
{
    Bstream out;
    out.store_.reserve(static_cast<size_t>(length_) + static_cast<size_t>(other.length_));
    out.Append(Data(), length_);
    out.Append(other.Data(), other.length_);
    return out;
}

Bstream &Bstream::operator+=(const Bstream &other)
{
    // Appending can move or reallocate the store while its own bytes are being read, so a stream
    // added to itself goes through a copy.
    if (&other == this) {
        Bstream copy(other);
        Append(copy.Data(), copy.length_);
    } else {
        Append(other.Data(), other.length_);
    }
    return *this;
}

void Bstream::Compact()
{
    // Drops skipped and truncated bytes so that appending grows the live run only.
    if (start_ > 0 && start_ >= length_) {
        // The live bytes move to the front only when the gap before them is at least as long:
        // start 6 with length 4 moves four bytes, start 2 with length 10 stays. The cost of moving
        // is thus covered by bytes already skipped.
        memmove(store_.data(), store_.data() + start_, static_cast<size_t>(length_));
        start_ = 0;
    }
    // Cuts off what Truncate or PopByte left behind the window; otherwise the insert at the end of
    // the store would land after those stale bytes.
    store_.resize(static_cast<size_t>(start_) + static_cast<size_t>(length_));
}

void Bstream::Append(const unsigned char *bytes, int length)
{
    if (length <= 0 || !bytes)
        return;
    // An append that would pass INT_MAX is dropped whole and without a report; the unchanged
    // length is the only sign.
    if (static_cast<int64_t>(length_) + length > INT_MAX)
        return;
    Compact();
    // The bytes must not lie in this stream's own store, since Compact has already shifted or
    // resized it and the insert may reallocate.
    store_.insert(store_.end(), bytes, bytes + length);
    length_ += length;
    peek_ = 0;
}

void Bstream::AppendByte(unsigned char byte)
{
    Append(&byte, 1);
}

String Bstream::ToString() const
{
    return String(reinterpret_cast<const char *>(Data()), length_);
}

int Bstream::Skip(int n)
{
    // A count out of range changes nothing, so a caller that ignores the result stays at the same
    // place.
    if (n < 0 || n > length_)
        return -1;
    start_ += n;
    length_ -= n;
    peek_ = 0;
    // Once empty, the store is cleared too, so pointers taken from Data() earlier must no longer
    // be used.
    if (length_ == 0) {
        store_.clear();
        start_ = 0;
    }
    return 0;
}

int Bstream::Truncate(int n)
{
    if (n < 0 || n > length_)
        return -1;
    // The cut bytes stay in the store, outside the window, until the next Compact.
    length_ -= n;
    peek_ = 0;
    return 0;
}

int Bstream::ReadByte(unsigned char &out)
{
    if (length_ == 0)
        return -1;
    // The byte is taken before Skip, which clears the store when this was the last one.
    out = Data()[0];
    Skip(1);
    return 0;
}

int Bstream::PeekByte(unsigned char &out)
{
    if (length_ == 0 || peek_ >= length_)
        return -1;
    // Repeated calls walk forward without consuming: on 0a 0b they give 0a, then 0b, then -1.
    // Skipping, truncating or appending bytes starts the walk again from the front.
    out = Data()[peek_++];
    return 0;
}

unsigned char Bstream::LastByte() const
{
    // An empty stream gives 0 as well, so a caller that must tell it from a real zero byte has to
    // check the length.
    return length_ ? Data()[length_ - 1] : 0;
}

void Bstream::PopByte()
{
    if (length_ == 0)
        return;
    if (peek_ == length_ - 1)
        peek_ = 0;
    --length_;
}

Bstream Bstream::Replace(const Bstream &pattern, const Bstream &replacement) const
{
    // An empty pattern matches nowhere: the result is a copy.
    Bstream out;
    const unsigned char *p = Data();
    int n = length_;
    int m = pattern.length_;
    if (m == 0 || m > n)
        return *this;
    out.store_.reserve(static_cast<size_t>(n));
    int from = 0;
    int i = 0;
    while (i + m <= n) {
        if (memcmp(p + i, pattern.Data(), static_cast<size_t>(m)) == 0) {
            // First the unmatched run since the last match, then the replacement. The search goes
            // on behind the match, so matches do not overlap and inserted bytes are not searched
            // again: "aaa" with "aa" replaced by "x" gives "xa".
            out.Append(p + from, i - from);
            out.Append(replacement.Data(), replacement.length_);
            i += m;
            from = i;
        } else {
            ++i;
        }
    }
    // Adds what follows the last match, or the whole stream when there was none.
    out.Append(p + from, n - from);
    return out;
}

bool Bstream::IsDnSafe() const
{
    static const char unsafe[] = "#+,;<=>";
    const unsigned char *p = Data();
    // Zero bytes are tested first because strchr also finds the closing NUL of the list, which
    // would make every zero byte count as unsafe.
    for (int i = 0; i < length_; ++i)
        if (p[i] && strchr(unsafe, p[i]))
            return false;
    return true;
}

int Bstream::WriteToPath(const char *path) const
{
    // An existing file is emptied at once, so a write that fails later does not leave the old
    // content. A failed open returns its negative result.
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fd;
    const unsigned char *p = Data();
    int written = 0;
    while (written < length_) {
        ssize_t w = write(fd, p + written, static_cast<size_t>(length_ - written));
        // Short writes are continued; an error ends the loop, and a result below Length() tells
        // the caller that the file is incomplete.
        if (w <= 0)
            break;
        written += static_cast<int>(w);
    }
    close(fd);
    return written;
}

int Bstream::WriteToFile(FILE *stream) const
{
    if (!stream || length_ == 0)
        return 0;
    return static_cast<int>(fwrite(Data(), 1, static_cast<size_t>(length_), stream));
}

void Bstream::HexDump() const
{
    const unsigned char *p = Data();
    for (int i = 0; i < length_; ++i) {
        printf("%.2x ", p[i]);
        // Breaks after every twentieth byte; a last line that is shorter gets no newline.
        if (i % 20 == 19)
            printf("\n");
    }
}

void Bstream::PrintHex() const
{
    const unsigned char *p = Data();
    for (int i = 0; i < length_; ++i)
        printf("%.2x", p[i]);
}

void Bstream::PrintChars() const
{
    const unsigned char *p = Data();
    for (int i = 0; i < length_; ++i)
        printf("%c", p[i]);
}

String Bstream::ToHexString() const
{
    // Two digits per byte must still fit an int length; a longer stream gives the same empty
    // string as an empty one.
    if (length_ == 0 || length_ > INT_MAX / 2)
        return String();
    static const char digits[] = "0123456789abcdef";
    std::vector<char> text(static_cast<size_t>(length_) * 2);
    const unsigned char *p = Data();
    for (int i = 0; i < length_; ++i) {
        // The high half comes first: a5 is written as "a5", the order in which hex_pairs reads it
        // back.
        text[2 * i] = digits[p[i] >> 4];
        text[2 * i + 1] = digits[p[i] & 15];
    }
    return String(text.data(), length_ * 2);
}

// ---------------------------------------------------------------- files and hex

namespace {

// A character that is not a hex digit counts as 0, as the hex file form has always read.
int hex_value(char c)
{
    int d = atox_hex_digit(c);
    return d < 0 ? 0 : d;
}

Bstream hex_pairs(const char *text, size_t length)
{
    Bstream out;
    // Halving drops a last odd digit, so both callers refuse odd lengths before they come here.
    std::vector<unsigned char> bytes(length / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(hex_value(text[2 * i]) << 4 | hex_value(text[2 * i + 1]));
    out.Append(bytes.data(), static_cast<int>(bytes.size()));
    return out;
}

// Reads the whole file; false when it cannot be opened, is too large for a
// stream, or fewer bytes arrive than its size promised.
enum class ReadResult { NoFile, Short, Ok };

ReadResult read_whole(const char *path, const char *mode, std::vector<char> &out)
{
    FILE *f = path ? fopen(path, mode) : nullptr;
    if (!f)
        return ReadResult::NoFile;
    ReadResult result = ReadResult::Short;
    // Stays -1 when the seek fails, which the test below turns into Short.
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    // The limit matters because callers cast the size to int.
    if (size >= 0 && size <= INT_MAX && fseek(f, 0, SEEK_SET) == 0) {
        out.resize(static_cast<size_t>(size));
        // An empty file needs no read: zero bytes got equals zero expected, and the result is Ok.
        size_t got = size ? fread(out.data(), 1, out.size(), f) : 0;
        if (got == out.size())
            result = ReadResult::Ok;
    }
    fclose(f);
    return result;
}

} // namespace

Bstream Hex_to_Bstr(const char *hex)
{
    if (!hex)
        return Bstream();
    size_t n = strlen(hex);
    if (n % 2 || n / 2 > INT_MAX)
        return Bstream();
    return hex_pairs(hex, n);
}

Bstream File_to_Bstr(const char *path, int hex)
{
    std::vector<char> data;
    ReadResult r = read_whole(path, "rb", data);
    // A file that cannot be opened gives an empty stream without a message, unlike File_to_String,
    // which reports it on stderr.
    if (r == ReadResult::NoFile)
        return Bstream();
    if (r == ReadResult::Short) {
        printf("File_to_Bstr: ret != len");
        return Bstream();
    }
    if (!hex)
        return Bstream(static_cast<int>(data.size()), reinterpret_cast<const unsigned char *>(data.data()));
    // Every byte of the file counts, a final newline included: "4d5a" and a newline make 5 bytes
    // and are refused.
    if (data.size() % 2) {
        printf("File_to_Bstr: illegal length for HEXA file %d\n", static_cast<int>(data.size()));
        return Bstream();
    }
    return hex_pairs(data.data(), data.size());
}

String File_to_String(const char *path)
{
    std::vector<char> data;
    ReadResult r = read_whole(path, "r", data);
    if (r == ReadResult::NoFile) {
        fprintf(stderr, "unable to open %s\n", path ? path : "(null)");
        perror("File_to_String:");
        return String();
    }
    if (r == ReadResult::Short) {
        fprintf(stderr, "File_to_String: ret != len");
        return String();
    }
    return String(data.data(), static_cast<int>(data.size()));
}
