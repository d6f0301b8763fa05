// One FTP station: the connection details of one named site.
#pragma once

#include <afx.h>

#include "PasswordSeal.h"

#include <memory>

class CFTPTreeCtrl;

class CFTPInfo : public CObject
{
    DECLARE_SERIAL(CFTPInfo)
    // A load makes one record a station and a store drops them all together.
    DECLARE_FIXED_ALLOC(CFTPInfo)

public:
    CFTPInfo();
    ~CFTPInfo() override;

    // Members in archive order. Member 5 travels sealed with the user's protection key.
    void Serialize(CArchive& ar) override;

    // A record read from the station file keeps its password sealed until someone asks for it:
    // this opens it into m_strPassword (once). FALSE when it cannot be opened (another user's
    // key, a lost key): m_strPassword stays empty and the sealed form is kept, to be written
    // back as it was. A record made in memory has nothing to open and gives TRUE.
    BOOL OpenPassword();

    // Takes over other's password as it is stored, sealed form included, so that a record
    // that replaces another with the same password writes the same bytes, and a password this
    // user cannot open is not destroyed. Replaces whatever password this record held.
    void TakeOverPassword(const CFTPInfo& other);

    // True when a password is stored, sealed or clear, whether or not it was opened.
    BOOL HasPassword() const { return m_pKept != nullptr || !m_strPassword.IsEmpty(); }

    // Forgets the stored form, so that m_strPassword is what the next save seals, empty or not.
    void DropStoredPassword();

    // A new record with the same values, its password taken over as stored.
    CFTPInfo* Clone() const;

    // Every member equal to other's, passwords compared in the clear (opened where needed; one
    // that cannot be opened is compared by its sealed form).
    BOOL HasSameValues(CFTPInfo& other);
    // The password alone compared so: a password sealed anew from the same text is the same.
    BOOL HasSamePassword(CFTPInfo& other);

    CString m_strName;
    CString m_strIP;
    int m_nPort;
    CString m_strUserName;
    // The clear password: for a record read from the file, valid once OpenPassword was called.
    CString m_strPassword;
    CString m_strMemo;
    BOOL m_bAnonymous;

private:
    friend class CFTPTreeCtrl;

    // The password is what the stored form holds (opened or not), or none was stored and
    // none set since.
    BOOL IsPasswordUnchanged() const;
    // Wipes and forgets what opening the stored password gave, if it was opened.
    void WipeOpened();

    CFTPInfo(const CFTPInfo&) = delete;
    CFTPInfo& operator=(const CFTPInfo&) = delete;

    // Claimed by a store during its load: a second claim is a record referred to twice.
    BOOL m_bClaimed;
    // The password as the file held it, when sealed: written back unchanged unless
    // m_strPassword was changed from what opening it gave. Only a record read with a sealed
    // password carries one, so that the many made in memory or stored without a password cost
    // a pointer for it.
    struct CKeptPassword
    {
        // A load of a large file makes thousands of them, and a store drops them together.
        DECLARE_FIXED_ALLOC(CKeptPassword)

    public:
        CStoredPassword sealed;
        // What opening it gave, to tell a changed password from an unchanged one; null until
        // it is opened, as most never are.
        std::unique_ptr<CString> pOpened;
    };
    std::unique_ptr<CKeptPassword> m_pKept;
};
