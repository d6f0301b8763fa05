// What the framework's own sources share and nobody else sees.
#pragma once

#include <afx.h>

#include <cstddef>

namespace detail
{

// The known serializable class of that name: the main program's classes first, then those of
// each linked extension module. Null when there is none.
CRuntimeClass* FindClassByName(const char* pszName, size_t nLength);
// Takes the class out of every list that the framework keeps.
void ForgetClass(CRuntimeClass* pClass);

} // namespace detail
