#include "Net/BitPacking.h"

#include <bit>
#include <cstring>

namespace KE::Net {

void BitWriter::writeBits(uint32_t value, int count)
{
    if (count <= 0)
        return;
    if (count > 32)
        count = 32;
    uint64_t v = value;
    int remaining = count;
    while (remaining > 0) {
        const int room = 8 - partialBits;
        const int k = remaining < room ? remaining : room;
        const uint32_t mask = (1u << k) - 1u;
        partial = static_cast<uint8_t>(partial | ((static_cast<uint32_t>(v) & mask) << partialBits));
        partialBits += k;
        if (partialBits == 8) {
            bytes.push_back(partial);
            partial = 0;
            partialBits = 0;
        }
        v >>= k;
        remaining -= k;
    }
}

void BitWriter::writeUInt64(uint64_t value)
{
    writeBits(static_cast<uint32_t>(value & 0xFFFFFFFFu), 32);
    writeBits(static_cast<uint32_t>(value >> 32), 32);
}

void BitWriter::writeFloat(float value)
{
    writeBits(std::bit_cast<uint32_t>(value), 32);
}

void BitWriter::writeBytes(const void* source, size_t length)
{
    if (length == 0)
        return;
    const auto* src = static_cast<const uint8_t*>(source);
    if (partialBits == 0) {
        bytes.insert(bytes.end(), src, src + length);
        return;
    }
    const int s = partialBits;
    const size_t start = bytes.size();
    bytes.resize(start + length);
    uint8_t* out = bytes.data() + start;
    uint8_t carry = partial;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = src[i];
        out[i] = static_cast<uint8_t>((b << s) | carry);
        carry = static_cast<uint8_t>(b >> (8 - s));
    }
    partial = carry;
}

void BitWriter::writeString(const std::string& text)
{
    const size_t length = text.size() < 65535 ? text.size() : 65535;
    writeBits(static_cast<uint32_t>(length), 16);
    writeBytes(text.data(), length);
}

void BitWriter::appendTo(std::vector<uint8_t>& out) const
{
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (partialBits > 0)
        out.push_back(partial);
}

BitReader::BitReader(const uint8_t* bytes, size_t length)
    : data(bytes), bitCount(bytes ? static_cast<uint64_t>(length) * 8u : 0)
{
}

uint32_t BitReader::takeBits(int count)
{
    uint32_t result = 0;
    int placed = 0;
    while (placed < count) {
        const int offset = static_cast<int>(bitPos & 7u);
        const int avail = 8 - offset;
        const int want = count - placed;
        const int k = want < avail ? want : avail;
        const uint32_t chunk = (static_cast<uint32_t>(data[bitPos >> 3]) >> offset) & ((1u << k) - 1u);
        result |= chunk << placed;
        placed += k;
        bitPos += static_cast<uint64_t>(k);
    }
    return result;
}

bool BitReader::readBits(int count, uint32_t& out)
{
    if (count < 1 || count > 32 || bitsLeft() < static_cast<uint64_t>(count))
        return false;
    out = takeBits(count);
    return true;
}

bool BitReader::readBool(bool& out)
{
    uint32_t v = 0;
    if (!readBits(1, v))
        return false;
    out = v != 0;
    return true;
}

bool BitReader::readByte(uint8_t& out)
{
    uint32_t v = 0;
    if (!readBits(8, v))
        return false;
    out = static_cast<uint8_t>(v);
    return true;
}

bool BitReader::readUInt16(uint16_t& out)
{
    uint32_t v = 0;
    if (!readBits(16, v))
        return false;
    out = static_cast<uint16_t>(v);
    return true;
}

bool BitReader::readUInt32(uint32_t& out)
{
    return readBits(32, out);
}

bool BitReader::readUInt64(uint64_t& out)
{
    uint32_t low = 0;
    uint32_t high = 0;
    if (!readBits(32, low) || !readBits(32, high))
        return false;
    out = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

bool BitReader::readFloat(float& out)
{
    uint32_t v = 0;
    if (!readBits(32, v))
        return false;
    out = std::bit_cast<float>(v);
    return true;
}

bool BitReader::readBytes(void* destination, size_t length)
{
    if (length == 0)
        return true;
    const uint64_t wholeLeft = bitsLeft() / 8u;
    const bool complete = static_cast<uint64_t>(length) <= wholeLeft;
    const size_t n = complete ? length : static_cast<size_t>(wholeLeft);
    auto* out = static_cast<uint8_t*>(destination);
    const int s = static_cast<int>(bitPos & 7u);
    const uint8_t* src = data + (bitPos >> 3);
    if (n > 0) {
        if (s == 0) {
            std::memcpy(out, src, n);
        } else {
            // Every output byte draws on two source bytes; the second one of
            // the last output byte exists because n whole bytes were in range.
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<uint8_t>((src[i] >> s) | (src[i + 1] << (8 - s)));
        }
        bitPos += static_cast<uint64_t>(n) * 8u;
    }
    return complete;
}

bool BitReader::readString(std::string& text)
{
    uint32_t length = 0;
    if (!readBits(16, length))
        return false;
    if (bitsLeft() < static_cast<uint64_t>(length) * 8u)
        return false;
    std::string result(length, '\0');
    readBytes(result.data(), length);
    text = std::move(result);
    return true;
}

} // namespace KE::Net
