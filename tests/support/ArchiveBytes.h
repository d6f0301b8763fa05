// Builds archive bytes by hand, in the framework's persistent format, for tests that compare
// files byte for byte.
#pragma once

#include <cstdint>
#include <string>

class CArchiveBytes
{
public:
    CArchiveBytes& Byte(uint8_t b)
    {
        m_str.push_back(static_cast<char>(b));
        return *this;
    }
    CArchiveBytes& Word(uint16_t w) { return Byte(w & 0xFF).Byte(w >> 8); }
    CArchiveBytes& Dword(uint32_t d) { return Word(d & 0xFFFF).Word(d >> 16); }
    CArchiveBytes& Raw(const std::string& s)
    {
        m_str += s;
        return *this;
    }
    // A string with the length prefix of its size.
    CArchiveBytes& Str(const std::string& s)
    {
        if (s.size() < 255)
            Byte(static_cast<uint8_t>(s.size()));
        else if (s.size() < 0xFFFE)
            Byte(0xFF).Word(static_cast<uint16_t>(s.size()));
        else
            Byte(0xFF).Word(0xFFFF).Dword(static_cast<uint32_t>(s.size()));
        return Raw(s);
    }
    CArchiveBytes& Count(uint32_t n)
    {
        return n < 0xFFFF ? Word(static_cast<uint16_t>(n)) : Word(0xFFFF).Dword(n);
    }
    // The class tag of a record: the first one names the class, later ones refer back to it.
    CArchiveBytes& NewClass(const std::string& name = "CFTPInfo", uint16_t schema = 0)
    {
        return Word(0xFFFF).Word(schema).Word(static_cast<uint16_t>(name.size())).Raw(name);
    }
    CArchiveBytes& ClassRef(uint16_t index = 1)
    {
        return Word(static_cast<uint16_t>(0x8000 | index));
    }
    // The seven members of a record, the password in the clear.
    CArchiveBytes& Record(const std::string& name, const std::string& ip = "", int32_t port = 0,
                          const std::string& user = "", const std::string& password = "",
                          const std::string& memo = "", int32_t anonymous = 0)
    {
        return Str(name)
            .Str(ip)
            .Dword(static_cast<uint32_t>(port))
            .Str(user)
            .Str(password)
            .Str(memo)
            .Dword(static_cast<uint32_t>(anonymous));
    }

    const std::string& Get() const { return m_str; }
    size_t Size() const { return m_str.size(); }

private:
    std::string m_str;
};
