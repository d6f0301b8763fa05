// CryptProtectData and CryptUnprotectData: XChaCha20-Poly1305 under the user's key.
//
// A blob is: the magic "DPBL", a version byte (1), the description's length in bytes (four
// bytes, little-endian) and the description in UTF-8, the 24-byte nonce, then the sealed text
// with its 16-byte tag. Everything before the nonce, followed by the optional entropy, is
// authenticated with the text, so no byte of a blob can change unnoticed.
#include <dpapi.h>

#include "keystore.h"

#include <sodium.h>

#include <pthread.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace
{

constexpr unsigned char kMagic[4] = {'D', 'P', 'B', 'L'};
constexpr unsigned char kVersion = 1;
constexpr size_t kHeaderSize = sizeof kMagic + 1 + 4;
constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr DWORD kMaxBlob = 0xFFFFFFFFu;

BOOL Fail(DWORD dwError)
{
    SetLastError(dwError);
    return FALSE;
}

// Nonces need only never repeat under one key. A random prefix for this process and a
// counter give that without a system call for each seal; a forked child draws its own prefix,
// or it would repeat its parent's nonces.
class CNonceSource
{
public:
    static CNonceSource& Get()
    {
        static CNonceSource* pSource = []
        {
            auto* p = new CNonceSource;
            s_pSource = p;
            // Held across fork, so the child's copy of the lock is never left taken.
            pthread_atfork([] { s_pSource->m_lock.lock(); }, [] { s_pSource->m_lock.unlock(); },
                           []
                           {
                               s_pSource->m_bFresh = false;
                               s_pSource->m_lock.unlock();
                           });
            return p;
        }();
        return *pSource;
    }

    void Next(unsigned char* pNonce)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bFresh || m_nCounter == UINT64_MAX)
        {
            randombytes_buf(m_arrPrefix, sizeof m_arrPrefix);
            m_nCounter = 0;
            m_bFresh = true;
        }
        memcpy(pNonce, m_arrPrefix, sizeof m_arrPrefix);
        const uint64_t nCounter = m_nCounter++;
        for (size_t i = 0; i < sizeof nCounter; ++i)
            pNonce[sizeof m_arrPrefix + i] = static_cast<unsigned char>(nCounter >> (8 * i));
    }

private:
    static inline CNonceSource* s_pSource = nullptr;
    std::mutex m_lock;
    bool m_bFresh = false;
    unsigned char m_arrPrefix[kNonceSize - sizeof(uint64_t)] = {};
    uint64_t m_nCounter = 0;
};

// The authenticated data: the blob's head, then the entropy. Without entropy that is the head
// as it stands; with it, a copy of both, wiped when done, as the entropy may be a secret of the
// caller's.
class CAssociatedData
{
public:
    CAssociatedData(const unsigned char* pHead, size_t nHead, const DATA_BLOB* pEntropy)
        : m_pData(pHead), m_nSize(nHead)
    {
        const size_t nEntropy = pEntropy != nullptr ? pEntropy->cbData : 0;
        if (nEntropy == 0)
            return;
        m_arrBytes.resize(nHead + nEntropy);
        memcpy(m_arrBytes.data(), pHead, nHead);
        memcpy(m_arrBytes.data() + nHead, pEntropy->pbData, nEntropy);
        m_pData = m_arrBytes.data();
        m_nSize = m_arrBytes.size();
    }
    ~CAssociatedData()
    {
        if (!m_arrBytes.empty())
            sodium_memzero(m_arrBytes.data(), m_arrBytes.size());
    }
    CAssociatedData(const CAssociatedData&) = delete;
    CAssociatedData& operator=(const CAssociatedData&) = delete;

    const unsigned char* Data() const { return m_pData; }
    size_t Size() const { return m_nSize; }

private:
    const unsigned char* m_pData;
    size_t m_nSize;
    std::vector<unsigned char> m_arrBytes;
};

bool IsBadBlob(const DATA_BLOB* pBlob)
{
    return pBlob != nullptr && pBlob->cbData > 0 && pBlob->pbData == nullptr;
}

// The description as UTF-8; false when it cannot be converted.
bool DescriptionBytes(LPCWSTR szDataDescr, std::vector<char>& arrOut)
{
    arrOut.clear();
    if (szDataDescr == nullptr || szDataDescr[0] == L'\0')
        return true;
    const int nBytes =
        WideCharToMultiByte(CP_UTF8, 0, szDataDescr, -1, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return false;
    arrOut.resize(static_cast<size_t>(nBytes));
    if (WideCharToMultiByte(CP_UTF8, 0, szDataDescr, -1, arrOut.data(), nBytes, nullptr, nullptr) !=
        nBytes)
        return false;
    arrOut.pop_back(); // the terminating zero
    return true;
}

// The description back as a zero-terminated wide string from LocalAlloc.
LPWSTR DescriptionString(const unsigned char* p, size_t n)
{
    int nChars = 0;
    if (n > 0)
    {
        nChars = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<LPCSTR>(p), static_cast<int>(n),
                                     nullptr, 0);
        if (nChars <= 0)
            return nullptr;
    }
    LPWSTR psz = static_cast<LPWSTR>(
        LocalAlloc(LMEM_FIXED, (static_cast<size_t>(nChars) + 1) * sizeof(wchar_t)));
    if (psz == nullptr)
        return nullptr;
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<LPCSTR>(p), static_cast<int>(n), psz,
                            nChars);
    psz[nChars] = L'\0';
    return psz;
}

void PutLittleEndian(unsigned char* p, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(n >> (8 * i));
}

uint32_t GetLittleEndian(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// What both calls check before anything else. A machine-wide key would let every user of the
// machine read the data; there is none here, so asking for one fails rather than protecting less.
BOOL CheckCall(const DATA_BLOB* pDataIn, const DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
               DWORD dwFlags, const DATA_BLOB* pDataOut)
{
    if (pDataIn == nullptr || pDataOut == nullptr || IsBadBlob(pDataIn) ||
        IsBadBlob(pOptionalEntropy))
        return Fail(ERROR_INVALID_PARAMETER);
    if (pvReserved != nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if ((dwFlags & CRYPTPROTECT_LOCAL_MACHINE) != 0)
        return Fail(ERROR_NOT_SUPPORTED);
    return detail::InitSodium() ? TRUE : FALSE;
}

} // namespace

// The prompt structure is accepted and ignored: nothing here ever prompts.
extern "C" BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr,
                                 DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                                 CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                                 DATA_BLOB* pDataOut)
{
    if (!CheckCall(pDataIn, pOptionalEntropy, pvReserved, dwFlags, pDataOut))
        return FALSE;

    std::vector<char> arrDescr;
    if (!DescriptionBytes(szDataDescr, arrDescr))
        return Fail(ERROR_INVALID_PARAMETER);
    const size_t nHead = kHeaderSize + arrDescr.size();
    const size_t nBlob = static_cast<size_t>(nHead) + kNonceSize + pDataIn->cbData + kTagSize;
    if (arrDescr.size() > kMaxBlob || nBlob > kMaxBlob)
        return Fail(ERROR_INVALID_PARAMETER);

    const std::shared_ptr<const detail::CProtectionKey> pKey = detail::GetUserKey(true);
    if (!pKey)
        return FALSE;

    BYTE* pBlob = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, nBlob));
    if (pBlob == nullptr)
        return FALSE;
    memcpy(pBlob, kMagic, sizeof kMagic);
    pBlob[sizeof kMagic] = kVersion;
    PutLittleEndian(pBlob + sizeof kMagic + 1, static_cast<uint32_t>(arrDescr.size()));
    if (!arrDescr.empty())
        memcpy(pBlob + kHeaderSize, arrDescr.data(), arrDescr.size());
    unsigned char* pNonce = pBlob + nHead;
    CNonceSource::Get().Next(pNonce);

    const CAssociatedData ad(pBlob, nHead, pOptionalEntropy);
    unsigned long long nSealed = 0;
    static const unsigned char s_cEmpty = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        pNonce + kNonceSize, &nSealed, pDataIn->cbData > 0 ? pDataIn->pbData : &s_cEmpty,
        pDataIn->cbData, ad.Data(), ad.Size(), nullptr, pNonce, pKey->m_arrBytes);

    pDataOut->cbData = static_cast<DWORD>(nBlob);
    pDataOut->pbData = pBlob;
    return TRUE;
}

extern "C" BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr,
                                   DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                                   CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                                   DATA_BLOB* pDataOut)
{
    if (!CheckCall(pDataIn, pOptionalEntropy, pvReserved, dwFlags, pDataOut))
        return FALSE;

    const unsigned char* pBlob = pDataIn->pbData;
    const size_t nBlob = pDataIn->cbData;
    if (nBlob < kHeaderSize + kNonceSize + kTagSize || memcmp(pBlob, kMagic, sizeof kMagic) != 0 ||
        pBlob[sizeof kMagic] != kVersion)
        return Fail(ERROR_INVALID_DATA);
    const size_t nDescr = GetLittleEndian(pBlob + sizeof kMagic + 1);
    if (nDescr > nBlob - (kHeaderSize + kNonceSize + kTagSize))
        return Fail(ERROR_INVALID_DATA);
    const size_t nHead = kHeaderSize + nDescr;
    const unsigned char* pNonce = pBlob + nHead;
    const unsigned char* pSealed = pNonce + kNonceSize;
    const size_t nSealed = nBlob - nHead - kNonceSize;

    const std::shared_ptr<const detail::CProtectionKey> pKey = detail::GetUserKey(false);
    if (!pKey)
        return FALSE;

    const size_t nClear = nSealed - kTagSize;
    BYTE* pClear = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, nClear));
    if (pClear == nullptr)
        return FALSE;
    const CAssociatedData ad(pBlob, nHead, pOptionalEntropy);
    unsigned long long nOpened = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(pClear, &nOpened, nullptr, pSealed, nSealed,
                                                   ad.Data(), ad.Size(), pNonce,
                                                   pKey->m_arrBytes) != 0)
    {
        LocalFree(pClear);
        return Fail(ERROR_INVALID_DATA);
    }

    if (ppszDataDescr != nullptr)
    {
        LPWSTR pszDescr = DescriptionString(pBlob + kHeaderSize, nDescr);
        if (pszDescr == nullptr)
        {
            LocalFree(pClear);
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        *ppszDataDescr = pszDescr;
    }
    pDataOut->cbData = static_cast<DWORD>(nOpened);
    pDataOut->pbData = pClear;
    return TRUE;
}
