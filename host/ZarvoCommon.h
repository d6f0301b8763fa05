// The host product family's common library: what Corvane and the host import from it.
#pragma once

#include <afx.h>

// The text of strKey in section strSection of the string file, else strDefault. The string
// file is strings.ini in the host's directory when it exists, else the default one installed
// with the host (share/zarvo/strings.ini of the installation); an override replaces
// the default file whole, so a key it lacks gives strDefault. The file is an INI file: section
// and key names ignore ASCII letter case, lines starting with ';' or '#' are comments, the
// first match wins, and the value's bytes are kept as written after the blanks that follow
// the '='. Every call sees the file as it is then; one left unchanged since the last call is
// not read again.
CString LoadStringFromFile(CString strSection, CString strKey, CString strDefault);

// The number of the host's file that is the FTP station file.
#define ZARVO_FILE_FTPSTATION 14

// Writes the full path of the host's file number nNumber (14: the station file) into lpszPath,
// a buffer of nSize bytes, zero-terminated. It makes nothing: whoever writes the file makes the
// missing directories. The host's directory is $ZARVO_HOME, else $XDG_CONFIG_HOME/zarvo, else
// $HOME/.config/zarvo. FALSE, with an empty path, for an unknown number, an unknown host
// directory or a path that does not fit.
BOOL GetZarvoINIFileName(int nNumber, LPSTR lpszPath, int nSize);

// Nonzero when lpszPath names an existing file; with nFlags 1 a directory counts too.
BOOL _IsFileExist(LPCSTR lpszPath, int nFlags);
