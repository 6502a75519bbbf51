#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace platform {

// A cursor over a fixed block of bytes. Every read is checked against the
// block's end: a read that does not fit fails, leaves the cursor where it
// was, and returns false. All numbers are little-endian, as in every format
// the program reads (BMP, AVI, PE).
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> data) : m_data(data) {}

    std::size_t Size() const { return m_data.size(); }
    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const { return m_data.size() - m_pos; }
    std::span<const std::uint8_t> Data() const { return m_data; }

    bool Seek(std::size_t pos) {
        if (pos > m_data.size())
            return false;
        m_pos = pos;
        return true;
    }
    bool Skip(std::size_t count) {
        if (count > Remaining())
            return false;
        m_pos += count;
        return true;
    }

    bool ReadU8(std::uint8_t& out) { return ReadLittle(out); }
    bool ReadU16(std::uint16_t& out) { return ReadLittle(out); }
    bool ReadU32(std::uint32_t& out) { return ReadLittle(out); }
    bool ReadI32(std::int32_t& out) { return ReadLittle(out); }

    // Copies `out.size()` bytes.
    bool ReadBytes(std::span<std::uint8_t> out) {
        if (out.size() > Remaining())
            return false;
        if (!out.empty())
            std::memcpy(out.data(), m_data.data() + m_pos, out.size());
        m_pos += out.size();
        return true;
    }

    // Hands out the next `count` bytes in place, without copying.
    bool View(std::size_t count, std::span<const std::uint8_t>& out) {
        if (count > Remaining())
            return false;
        out = m_data.subspan(m_pos, count);
        m_pos += count;
        return true;
    }

    // A reader over a sub-range [offset, offset + count) of this block.
    bool Sub(std::size_t offset, std::size_t count, ByteReader& out) const {
        if (offset > m_data.size() || count > m_data.size() - offset)
            return false;
        out = ByteReader(m_data.subspan(offset, count));
        return true;
    }

private:
    template <typename T> bool ReadLittle(T& out) {
        if (sizeof(T) > Remaining())
            return false;
        using U = std::make_unsigned_t<T>;
        U value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<U>(static_cast<U>(m_data[m_pos + i]) << (8 * i));
        out = static_cast<T>(value);
        m_pos += sizeof(T);
        return true;
    }

    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

} // namespace platform
