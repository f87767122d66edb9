// Builds data-update blocks byte by byte for the decoder and document tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BlockBuilder {
public:
    BlockBuilder &Word(uint32_t w)
    {
        bytes.push_back(uint8_t(w >> 24));
        bytes.push_back(uint8_t(w >> 16));
        bytes.push_back(uint8_t(w >> 8));
        bytes.push_back(uint8_t(w));
        return *this;
    }
    BlockBuilder &Header(uint32_t session, uint32_t time, uint32_t total, uint32_t type, uint32_t count)
    {
        return Word(session).Word(time).Word(total).Word(type).Word(count);
    }
    BlockBuilder &Address(uint32_t id, uint32_t kind, uint32_t key, uint32_t value)
    {
        return Word(id).Word(kind).Word(key).Word(value);
    }
    // A named item; the NUL is added, so L is the text length + 1.
    BlockBuilder &Named(uint32_t id, const std::string &name, uint32_t value)
    {
        Word(id).Word(0).Word(uint32_t(name.size() + 1));
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        return Word(value);
    }
    BlockBuilder &Raw(std::initializer_list<uint8_t> b)
    {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    const unsigned char *data() const { return bytes.data(); }
    long long size() const { return (long long)bytes.size(); }

    std::vector<unsigned char> bytes;
};
