// One FTP station: the connection details of one named site.
#pragma once

#include <afx.h>

class CFTPInfo : public CObject
{
    DECLARE_SERIAL(CFTPInfo)

public:
    CFTPInfo();
    ~CFTPInfo() override;

    // Members in archive order. Member 5 travels sealed with the user's protection key.
    void Serialize(CArchive& ar) override;

    CString m_strName;
    CString m_strIP;
    int m_nPort;
    CString m_strUserName;
    CString m_strPassword;
    CString m_strMemo;
    BOOL m_bAnonymous;

private:
    CFTPInfo(const CFTPInfo&) = delete;
    CFTPInfo& operator=(const CFTPInfo&) = delete;

    // A sealed password this user cannot open (another user's file, a lost key). It reads as
    // an empty password and is written back exactly as read, so that it is never destroyed.
    CString m_strSealedPassword;
};
