/*
 * Reads and writes little- and big-endian unsigned integers, raw bytes and text over byte buffers.
 * ByteReader walks a span it does not own with a cursor that moves only when a whole read fits, so
 * callers can chain reads with && and stop at the first false. ByteWriter appends to a vector it
 * owns, which buffer() exposes for later patching. The free Load/Store helpers read or rewrite a
 * 32-bit value in place at a pointer and do no bounds check of their own.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

// Bounds-checked reader over a byte range. Every read first asks whether the
// bytes are there; a failed read leaves the position unchanged and returns false.
class ByteReader {
public:
    ByteReader() = default;
    // The span only refers to the bytes, so they must outlive the reader.
    explicit ByteReader(std::span<const uint8_t> data) : m_data(data) {}
    ByteReader(const uint8_t* data, size_t size) : m_data(data, size) {}

    size_t size() const { return m_data.size(); }
    size_t pos() const { return m_pos; }
    // m_pos never exceeds m_data.size(), because every move checks first, so this subtraction
    // cannot wrap.
    size_t remaining() const { return m_data.size() - m_pos; }
    // Compares against remaining() instead of computing m_pos + n, so a huge n cannot overflow
    // into a false yes.
    bool has(size_t n) const { return n <= remaining(); }
    bool atEnd() const { return m_pos == m_data.size(); }
    // Seeking to exactly size() is allowed and leaves the reader atEnd().
    bool seek(size_t pos) {
        if (pos > m_data.size()) return false;
        m_pos = pos;
        return true;
    }
    bool skip(size_t n) {
        if (!has(n)) return false;
        m_pos += n;
        return true;
    }
    // Points one past the last byte when atEnd(); read through it only after has() confirmed the
    // length.
    const uint8_t* current() const { return m_data.data() + m_pos; }
    std::span<const uint8_t> data() const { return m_data; }

    bool u8(uint8_t& v) { return readUnsigned(v, 1, false); }
    bool u16le(uint16_t& v) { return readUnsigned(v, 2, false); }
    // Three bytes give at most 0xFFFFFF in the 32-bit result.
    bool u24le(uint32_t& v) { return readUnsigned(v, 3, false); }
    bool u32le(uint32_t& v) { return readUnsigned(v, 4, false); }
    bool u16be(uint16_t& v) { return readUnsigned(v, 2, true); }
    bool u24be(uint32_t& v) { return readUnsigned(v, 3, true); }
    bool u32be(uint32_t& v) { return readUnsigned(v, 4, true); }
    bool bytes(void* out, size_t n) {
        if (!has(n)) return false;
        // memcpy is skipped for n == 0, so a null out or an empty span is never passed to it.
        if (n) std::memcpy(out, current(), n);
        m_pos += n;
        return true;
    }
    bool text(std::string& out, size_t n) {
        if (!has(n)) return false;
        // Takes exactly n bytes, embedded NULs included.
        out.assign(reinterpret_cast<const char*>(current()), n);
        m_pos += n;
        return true;
    }

private:
    // Assembles the n bytes in a 64-bit value before narrowing to T: bytes 12 34 give 0x1234
    // big-endian and 0x3412 little-endian.
    template <typename T>
    bool readUnsigned(T& v, size_t n, bool bigEndian) {
        if (!has(n)) return false;
        uint64_t x = 0;
        for (size_t i = 0; i < n; ++i) {
            uint64_t b = m_data[m_pos + i];
            x |= bigEndian ? b << (8 * (n - 1 - i)) : b << (8 * i);
        }
        v = static_cast<T>(x);
        m_pos += n;
        return true;
    }

    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
};

// Appending writer with explicit byte order.
class ByteWriter {
public:
    std::vector<uint8_t>& buffer() { return m_buf; }
    const std::vector<uint8_t>& buffer() const { return m_buf; }
    size_t size() const { return m_buf.size(); }

    // Only the low byte of v is kept.
    void u8(uint32_t v) { m_buf.push_back(static_cast<uint8_t>(v)); }
    void u16le(uint32_t v) { put(v, 2, false); }
    void u24le(uint32_t v) { put(v, 3, false); }
    void u32le(uint32_t v) { put(v, 4, false); }
    void u16be(uint32_t v) { put(v, 2, true); }
    void u24be(uint32_t v) { put(v, 3, true); }
    void u32be(uint32_t v) { put(v, 4, true); }
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_buf.insert(m_buf.end(), b, b + n);
    }
    void bytes(std::span<const uint8_t> s) { m_buf.insert(m_buf.end(), s.begin(), s.end()); }
    void text(std::string_view s) { bytes(s.data(), s.size()); }
    void fill(uint8_t value, size_t n) { m_buf.insert(m_buf.end(), n, value); }

private:
    // Emits the low n bytes of v, so u16be(0x12345) writes 23 45 and drops the leading 1.
    void put(uint32_t v, size_t n, bool bigEndian) {
        for (size_t i = 0; i < n; ++i) {
            size_t shift = bigEndian ? 8 * (n - 1 - i) : 8 * i;
            m_buf.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    std::vector<uint8_t> m_buf;
};

// Fixed-position helpers for patching a buffer whose bounds the caller checked.
inline uint32_t LoadU32le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void StoreU32le(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline uint32_t LoadU32be(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void StoreU32be(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

}  // namespace cf
