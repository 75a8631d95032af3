// The fuzz input read front to back as a stream of decisions.
//
// Once the input is used up every read answers 0xFF: the hostile receiver
// takes that as "refuse", so a run always ends in failures, never in a loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class CFuzzInput {
public:
    CFuzzInput() = default;
    CFuzzInput(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    bool Empty() const { return m_nPos >= m_nSize; }
    size_t Remaining() const { return Empty() ? 0 : m_nSize - m_nPos; }

    uint8_t Byte() { return Empty() ? 0xFF : m_pData[m_nPos++]; }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
    uint32_t Dword() { return uint32_t(Word()) | uint32_t(Word()) << 16; }
    bool Bit() { return (Byte() & 1) != 0; }

    // Copies up to nLen bytes into pDest; returns how many were there.
    size_t Copy(void* pDest, size_t nLen) {
        const size_t n = nLen < Remaining() ? nLen : Remaining();
        if (n) std::memcpy(pDest, m_pData + m_nPos, n);
        m_nPos += n;
        return n;
    }

    // A string of up to nMax bytes, its length taken from the input first.
    std::string String(size_t nMax) {
        std::string str(Byte() % (nMax + 1), '\0');
        str.resize(Copy(str.data(), str.size()));
        return str;
    }

    // Everything that is left.
    std::string Rest() {
        std::string str(Remaining(), '\0');
        Copy(str.data(), str.size());
        return str;
    }

private:
    const uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nPos = 0;
};
