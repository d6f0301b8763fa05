// What the last load of the store met, until the store records the error itself.
#include "FTPTreeCtrl.h"

DWORD CFTPTreeCtrl::GetLoadError() const
{
    return m_bLoadFailed ? ERROR_READ_FAULT : ERROR_SUCCESS;
}

BOOL CFTPTreeCtrl::WasLoadDamaged() const
{
    return m_bDamaged;
}
