// The host product family's common library: what Corvane and the host import from it.
#pragma once

#include <afx.h>

// The text of strKey in section strSection of the string file, else strDefault. The string
// file is strings.ini in the host's directory when it exists, else the default one installed
// with the host.
CString LoadStringFromFile(CString strSection, CString strKey, CString strDefault);

// Writes the full path of the host's file number nNumber (14: the station file) into lpszPath,
// a buffer of nSize bytes, zero-terminated, and makes the host's directory when it is missing.
// FALSE, with an empty path, for an unknown number or a path that does not fit.
BOOL GetZarvoINIFileName(int nNumber, LPSTR lpszPath, int nSize);

// Nonzero when lpszPath names an existing file; with nFlags 1 a directory counts too.
BOOL _IsFileExist(LPCSTR lpszPath, int nFlags);
