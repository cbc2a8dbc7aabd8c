// Setup's process-wide state and the small system tests its start-up and procedures share.
#pragma once

#include <QString>

namespace setupsys {
class LanguageTable;
}

// Written by the start sequence before the wizard's worker exists; read afterwards.
extern int g_isWow64;   // 1: a 32-bit Setup on 64-bit Windows (never on Linux unless a test sets it)
extern int g_isNT6;     // 1: Windows NT 6 (never on Linux unless a test sets it)
// The loaded string table of the user's language; null until loaded. Owned by CSetupApp.
extern const setupsys::LanguageTable* g_hLangDll;
// Written by the wizard's Finish on the GUI thread: start the installed manager afterwards.
extern int g_launchManager;
// Written by the wizard on the GUI thread when its run reported a failure; the process then
// exits non-zero.
extern int g_setupFailed;
// The full path of the running Setup: the file copied as the uninstaller, and the stem of the
// language tables. Set by the start sequence (tests set it to a stand-in file).
extern QString g_setupModulePath;

// 1 when the process is a 32-bit program on 64-bit Windows; the stand-in reports its hook.
int DetectWow64();
// 1 when the system reports the NT platform with major version exactly 6.
int IsWindowsNT6();
// Marks `programPath` for the compatibility assistant (a REG_DWORD 1 named by the path under
// the current user's "Persisted" key). Returns 0 on success.
long PersistCompatFlag(const QString& programPath);
// `out` = `path` cut after its last '/', which stays; returns the index of that '/', or -1 (and
// an empty `out`) when there is none.
int GetDirOfPath(const QString& path, QString* out);

// Registry key of the compatibility marks, under HKEY_CURRENT_USER.
extern const char* const kCompatPersistedKey;
