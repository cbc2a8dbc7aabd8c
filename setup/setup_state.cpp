/*
 * Holds the process-wide values that start-up and the wizard share, and answers the two platform
 * questions from setupsys::Hooks() instead of asking the system.
 */
#include "setup/setup_state.h"

#include "setup/sys/registry_store.h"
#include "setup/sys/system_hooks.h"

int g_isWow64 = 0;
int g_isNT6 = 0;
const setupsys::LanguageTable* g_hLangDll = nullptr;
int g_launchManager = 0;
int g_setupFailed = 0;
QString g_setupModulePath;

const char* const kCompatPersistedKey =
    "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\"
    "Compatibility Assistant\\Persisted";

int DetectWow64()
{
    return setupsys::Hooks().wow64Process ? 1 : 0;
}

int IsWindowsNT6()
{
    const setupsys::OsVersion& v = setupsys::Hooks().osVersion;
    return v.platformId == setupsys::OsVersion::kPlatformNT && v.major == 6 ? 1 : 0;
}

long PersistCompatFlag(const QString& programPath)
{
    setupsys::RegistryStore store(setupsys::CurrentLayout().registryFile);
    const QString key = QString::fromLatin1(kCompatPersistedKey);
    // The value is written only once its key exists; a failure of either step gives 1.
    if (!store.createKey(key) || !store.setDword(key, programPath, 1))
        return 1;
    return 0;
}

int GetDirOfPath(const QString& path, QString* out)
{
    // "/opt/app/run" gives "/opt/app/" and 8, while a bare "run" gives an empty string and -1.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    *out = slash < 0 ? QString() : path.left(slash + 1);
    return slash;
}
