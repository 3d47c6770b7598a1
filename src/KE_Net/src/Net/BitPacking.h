#pragma once
// The bit-packed body codec of network messages. Bits are packed least
// significant bit first (the first bit written is bit 0 of byte 0) and every
// value is written from its least significant bit up, with no alignment; the
// last partly filled byte is padded with zero bits. Byte-aligned 16- and
// 32-bit values therefore land in little-endian order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KE::Net {

class BitWriter {
public:
    // The low `count` bits of `value`; count <= 0 writes nothing, count > 32 is taken as 32.
    void writeBits(uint32_t value, int count);
    void writeBool(bool value) { writeBits(value ? 1u : 0u, 1); }
    void writeByte(uint8_t value) { writeBits(value, 8); }
    void writeUInt16(uint16_t value) { writeBits(value, 16); }
    void writeUInt32(uint32_t value) { writeBits(value, 32); }
    // The low 32 bits, then the high 32 bits.
    void writeUInt64(uint64_t value);
    // The IEEE 754 single-precision bit pattern.
    void writeFloat(float value);
    // A run of whole bytes at the current bit position; the length is not written.
    void writeBytes(const void* bytes, size_t length);
    // A 16-bit byte length L = min(size, 65535), then the first L bytes.
    void writeString(const std::string& text);

    // Completed bytes plus one for a partial byte that holds any bit.
    size_t byteSize() const { return bytes.size() + (partialBits > 0 ? 1 : 0); }
    // Appends the body (completed bytes, then the partial byte if any) to `out`.
    void appendTo(std::vector<uint8_t>& out) const;
    // The body where it lies, for sending without a copy: the completed bytes,
    // then the partial byte when byteSize() counts it. Valid until the next write.
    const std::vector<uint8_t>& completedBytes() const { return bytes; }
    const uint8_t& partialByte() const { return partial; }

private:
    std::vector<uint8_t> bytes;
    uint8_t partial = 0;     // bits above partialBits are zero
    int32_t partialBits = 0; // 0..7
};

// Reads a body written by BitWriter. Every read checks the room first and
// fails (returns false) without touching its output when the body is too
// short; there is no sticky failure state, so callers stop at the first
// failed read and drop the message.
class BitReader {
public:
    BitReader() = default;
    // Over `length` bytes at `data` (not owned; they must outlive the reader), position 0.
    BitReader(const uint8_t* data, size_t length);

    // count 1..32, least significant bit first; any other count fails.
    bool readBits(int count, uint32_t& out);
    bool readBool(bool& out);
    bool readByte(uint8_t& out);
    bool readUInt16(uint16_t& out);
    bool readUInt32(uint32_t& out);
    // Two halves, low first; when only the high half is short, the low half is consumed.
    bool readUInt64(uint64_t& out);
    bool readFloat(float& out);
    // Whole bytes; when short, the bytes that remain are copied and consumed
    // and the read still fails.
    bool readBytes(void* destination, size_t length);
    // A 16-bit length, then that many bytes replacing `text`; when the text is
    // short the length's 16 bits stay consumed and `text` is unchanged.
    bool readString(std::string& text);

    uint64_t bitsLeft() const { return bitCount - bitPos; }

private:
    uint32_t takeBits(int count); // count 1..32, room already checked

    const uint8_t* data = nullptr;
    uint64_t bitCount = 0;
    uint64_t bitPos = 0;
};

} // namespace KE::Net
