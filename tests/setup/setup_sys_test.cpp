// The system layer under Setup: profile files, the registry stand-in, desktop entries, file
// operations, the instance lock, the language tables and the system tests.
#include "setup_fixture.h"

#include "fifo_watchdog.h"

#include "setup/sys/desktop_entry.h"
#include "setup/sys/file_ops.h"
#include "setup/sys/ini_file.h"
#include "setup/sys/instance_lock.h"
#include "setup/sys/language_table.h"
#include "setup/sys/registry_store.h"
#include "tests/support/full_disk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using setupsys::IniFile;

// The checks below share one parsed text, so each line of it carries a rule: mixed case in names,
// blanks around a value, quotes, a repeated key, an empty value and numbers in several shapes.
TEST(IniFile, ReadsLikeAProfileFile)
{
    const IniFile ini = IniFile::fromText(QStringLiteral(
        "\xEF\xBB\xBF; comment\r\n[Customized_Setting]\r\n  appfoldername =  My Folder  \r\n"
        "APPFileName=\"Quillon\"\r\nAPPFolderName=second\r\nPath=C:\\Dir\\Sub\r\n"
        "n1=2abc\r\nn2=abc\r\nn3=\r\nn4= -17\r\nn5=0x1F\r\nn6=99999999999\r\n[STARTUP]\r\nAppName=Mixed Case\r\n"
        "[empty]\r\nnokey\r\n"));
    // Section and key names match without regard to case, and blanks around the value are dropped.
    // The key appears twice in this section and the first one counts, so "second" is never
    // returned.
    EXPECT_EQ(ini.readString("CUSTOMIZED_setting", "APPFolderName", "d"), QStringLiteral("My Folder"));
    // One pair of quotes around the value is not part of the result.
    EXPECT_EQ(ini.readString("Customized_Setting", "appfilename", "d"), QStringLiteral("Quillon"));
    EXPECT_EQ(ini.readString("Customized_Setting", "Path", "d"), QStringLiteral("C:\\Dir\\Sub"));
    EXPECT_EQ(ini.readString("startup", "appname", "d"), QStringLiteral("Mixed Case"));
    EXPECT_EQ(ini.readString("Startup", "Missing", "def"), QStringLiteral("def"));
    EXPECT_EQ(ini.readString("Nowhere", "AppName", "def"), QStringLiteral("def"));
    // A key that is present with nothing after the equals sign gives an empty string; the default
    // is for a missing key or section only. readInt differs: for the same n3 it returns the
    // default, 7.
    EXPECT_EQ(ini.readString("Customized_Setting", "n3", "def"), QString());
    // Digits are read up to the first character that does not fit, so "2abc" gives 2. Text without
    // leading digits gives 0 and not the default. Hex is accepted, 0x1F being 31, and 99999999999
    // is held at the largest 32-bit int instead of wrapping.
    const std::pair<const char*, int> ints[] = {{"n1", 2}, {"n2", 0}, {"n3", 7}, {"n4", -17},
                                                {"n5", 31}, {"n6", 0x7fffffff}, {"none", 7}};
    for (const auto& [key, want] : ints)
        EXPECT_EQ(ini.readInt("Customized_Setting", key, 7), want) << key;
    // A value of 400 characters comes back cut to kMaxValueLength; it is neither refused nor
    // replaced by the default.
    const IniFile longValue = IniFile::fromText(QStringLiteral("[s]\nk=") + QString(400, QLatin1Char('x')));
    EXPECT_EQ(longValue.readString("s", "k", "").size(), IniFile::kMaxValueLength);
    // A file that does not exist reads like an empty one, so callers get their defaults.
    EXPECT_EQ(IniFile(QStringLiteral("/nonexistent/setup.ini")).readString("s", "k", "d"), QStringLiteral("d"));
}

// On a file system that is really full the store refuses the change and keeps the old file:
// the uninstall entry written before is still there.
TEST(RegistryStore, AFullDiskKeepsTheOldStoreAndReportsTheFailure)
{
    testsupport::FullDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "no full file system for this test: " << disk.Why();
    const QString file = disk.Path() + QStringLiteral("/registry.json");
    // The key and its first value have to be written while there is still room, since they are the
    // state that must survive the failed writes.
    setupsys::RegistryStore store(file);
    ASSERT_TRUE(store.createKey("HKLM\\Uninstall\\App"));
    ASSERT_TRUE(store.setString("HKLM\\Uninstall\\App", "UninstallString", "/opt/App/Uninstall/Setup delpkg"));
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The raw bytes are kept, so the later comparison also catches a truncated or partly rewritten
    // file that might still parse.
    const QByteArray content = before.readAll();
    before.close();

    ASSERT_TRUE(disk.Fill());
    // Both kinds of change are tried, a new value under an existing key and a new key, and each
    // must report the failure to its caller.
    EXPECT_FALSE(store.setString("HKLM\\Uninstall\\App", "DisplayName", "App"));
    EXPECT_FALSE(store.createKey("HKLM\\Run"));
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), content);
    // A fresh store has nothing but the file to go by, so this shows that the old entry can still
    // be loaded and not only that the bytes are equal.
    EXPECT_EQ(setupsys::RegistryStore(file).value("HKLM\\Uninstall\\App", "UninstallString")->text,
              QStringLiteral("/opt/App/Uninstall/Setup delpkg"));
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files).size(), 1);  // no temporary file left

    disk.Free();
    // The same store object works again once there is room: an earlier failed write does not leave
    // it stuck.
    EXPECT_TRUE(store.setString("HKLM\\Uninstall\\App", "DisplayName", "App"));
}

TEST(RegistryStore, KeepsKeysAndValuesAcrossInstancesCaseInsensitively)
{
    QTemporaryDir tmp;
    // The reg folder does not exist yet; the store has to make it when it first saves.
    const QString file = tmp.path() + QStringLiteral("/reg/registry.json");
    setupsys::RegistryStore a(file);
    // setString does not create the key it writes to, so callers must call createKey first.
    EXPECT_FALSE(a.setString("HKLM\\Run", "x", "y"));  // no key yet
    ASSERT_TRUE(a.createKey("HKLM\\Software\\Run"));
    ASSERT_TRUE(a.setString("hklm\\software\\run", "App", "one"));
    // Key path and value name both differ in case from the line before, yet this overwrites "App"
    // instead of adding a value. That is why valueNames later counts two, App and Mark.
    ASSERT_TRUE(a.setString("HKLM\\SOFTWARE\\RUN", "app", "two"));
    ASSERT_TRUE(a.setDword("HKLM\\Software\\Run", "Mark", 1));
    // The second store is opened on the same file while the first is still alive, so what it finds
    // must have been saved by each call and not held back until destruction.
    setupsys::RegistryStore b(file);
    EXPECT_EQ(b.value("HKLM\\Software\\Run", "APP")->text, QStringLiteral("two"));
    EXPECT_EQ(b.value("HKLM\\Software\\Run", "mark")->number, 1u);
    EXPECT_EQ(b.valueNames("HKLM\\Software\\Run").size(), 2);
    ASSERT_TRUE(b.createKey("HKLM\\Software\\Run\\Sub"));
    // deleteKey is not recursive. The subkey has to go first, after which the same call succeeds.
    EXPECT_FALSE(b.deleteKey("HKLM\\Software\\Run"));  // has a subkey
    EXPECT_TRUE(b.deleteKey("HKLM\\Software\\Run\\Sub"));
    EXPECT_TRUE(b.deleteValue("HKLM\\Software\\Run", "App"));
    // Deleting a value that is already gone returns false, so the result tells whether something
    // was removed.
    EXPECT_FALSE(b.deleteValue("HKLM\\Software\\Run", "App"));
    EXPECT_TRUE(b.deleteKey("HKLM\\Software\\Run"));
    // The first store sees what the second one deleted, so it does not answer from what it read
    // earlier. The list is empty, so no entry for the parent HKLM\\Software is left either.
    EXPECT_TRUE(a.keys().isEmpty());
    // No temporary files are left beside the store.
    EXPECT_EQ(QDir(tmp.path() + QStringLiteral("/reg")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Two layers of escaping are checked, first the quoting of one Exec argument alone and then that
// argument inside the text of a whole entry.
TEST(DesktopEntry, QuotesExecArgumentsAndEscapesStrings)
{
    // The argument is put in double quotes even when it has no blanks. Dollar sign, backquote,
    // double quote and backslash get a backslash in front, while a percent sign is doubled because
    // a single one starts a field code in Exec.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/KRC7X/Quillon", "\"/opt/KRC7X/Quillon\""},
        {"/home/a b/Q", "\"/home/a b/Q\""},
        {"/x/$HOME`q`\"z\"", "\"/x/\\$HOME\\`q\\`\\\"z\\\"\""},
        {"/x/100%", "\"/x/100%%\""},
        {"/x/back\\slash", "\"/x/back\\\\slash\""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(setupsys::QuoteExecArgument(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
    // In the file the string escaping doubles every backslash again.
    const QString text = setupsys::DesktopEntryText({QStringLiteral(" Name"), QStringLiteral("/x/back\\slash"),
                                                     {QStringLiteral("min")}, false, QString()});
    // A leading blank would be lost when the file is read, so it is written as \\s.
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=\\sName\n")));
    // One backslash in the path becomes two through the argument quoting and four through the
    // string escaping, which are the eight in this literal.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/x/back\\\\\\\\slash\" \"min\"\n"))) << text.toStdString();
}

// The checks above compare with fixed text; here an independent program judges the files,
// including paths with blanks and the characters that need quoting.
TEST(DesktopEntry, WrittenEntriesPassDesktopFileValidate)
{
    if (!QFileInfo(QStringLiteral(DESKTOP_FILE_VALIDATE)).isExecutable())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QTemporaryDir tmp;
    int n = 0;
    // The last path puts a dollar sign, backquote, double quote, backslash and percent sign into
    // one name, so the escapes are tried together.
    for (const char* program : {"/opt/KRC7X/Quillon", "/home/u s/.local/share/K R/Quillon", "/x/$a`b\"c\\d%e"}) {
        const QString file = tmp.path() + QStringLiteral("/e%1.desktop").arg(n++);
        ASSERT_TRUE(setupsys::WriteDesktopEntry(
            file, {QStringLiteral("Vexmoor Stavenor"), QString::fromUtf8(program), {QStringLiteral("min")}, true, QStringLiteral("quillon")}, false));
        QProcess p;
        p.start(QStringLiteral(DESKTOP_FILE_VALIDATE), {file});
        // The exit code means something only after the process has ended.
        ASSERT_TRUE(p.waitForFinished());
        // The streamed message is evaluated only when the check fails, so on success readAll does
        // not run and the output is still there for the next check.
        EXPECT_EQ(p.exitCode(), 0) << program << p.readAll().toStdString();
        EXPECT_FALSE(p.readAllStandardOutput().contains("error")) << program;
    }
}

TEST(FileOps, NameComponentsAndReplacingCopies)
{
    // Dots are allowed inside or in front of a name; only the names "." and ".." themselves are
    // refused, as the next list shows.
    for (const char* ok : {"KRC7X", "Quillon", "Vexmoor Stavenor", "a.b", "...x"})
        EXPECT_TRUE(setupsys::IsSingleNameComponent(QString::fromUtf8(ok))) << ok;
    // Both kinds of slash are refused, although a backslash is an ordinary character in a Linux
    // file name. Control characters are refused as well, and so is the Unicode line separator
    // U+2028, spelled here as its three UTF-8 bytes.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x\ny", "x\x7f", "x\xe2\x80\xa8y"})
        EXPECT_FALSE(setupsys::IsSingleNameComponent(QString::fromUtf8(bad))) << bad;
    // One character more than the 255 bytes that common Linux file systems allow for a name.
    EXPECT_FALSE(setupsys::IsSingleNameComponent(QString(256, QLatin1Char('a'))));

    QTemporaryDir tmp;
    const QString src = tmp.path() + QStringLiteral("/src");
    const QString victim = tmp.path() + QStringLiteral("/victim");
    const QString dst = tmp.path() + QStringLiteral("/dst");
    SetupMachine::Write(src, "new");
    SetupMachine::Write(victim, "untouched");
    // The destination starts as a link to another file. Writing through it would change victim, so
    // the copy has to replace the link itself.
    ASSERT_TRUE(QFile::link(victim, dst));
    ASSERT_TRUE(setupsys::CopyFileReplacing(src, dst, true));
    EXPECT_FALSE(QFileInfo(dst).isSymLink());
    EXPECT_EQ(SetupMachine::Read(dst), QByteArray("new"));
    EXPECT_EQ(SetupMachine::Read(victim), QByteArray("untouched"));
    // The true passed as third argument asks for an executable result.
    EXPECT_TRUE(QFileInfo(dst).isExecutable());
    // With a missing source the copy fails and the existing destination keeps its content.
    EXPECT_FALSE(setupsys::CopyFileReplacing(tmp.path() + QStringLiteral("/missing"), dst, false));
    EXPECT_EQ(SetupMachine::Read(dst), QByteArray("new"));
    // Exactly src, victim and dst remain, so neither the good copy nor the failed one left a
    // temporary file behind.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

TEST(InstanceLock, OneHolderAtATime)
{
    QTemporaryDir tmp;
    // Both locks live in one process, so the lock must belong to the object. One that belonged to
    // the process would let the second acquire succeed.
    setupsys::InstanceLock first, second;
    EXPECT_EQ(first.acquire(tmp.path(), QStringLiteral("KRC5X_INSTALL")), setupsys::InstanceLock::Result::Acquired);
    EXPECT_EQ(second.acquire(tmp.path(), QStringLiteral("KRC5X_INSTALL")), setupsys::InstanceLock::Result::HeldElsewhere);
    first.release();
    EXPECT_EQ(second.acquire(tmp.path(), QStringLiteral("KRC5X_INSTALL")), setupsys::InstanceLock::Result::Acquired);
    // A link where the lock file belongs is not followed.
    setupsys::InstanceLock third;
    // The link points at a name that does not exist. Opening it for creation would make that file,
    // so the test checks both the Failed result and that nothing appeared at the target.
    ASSERT_TRUE(QFile::link(tmp.path() + QStringLiteral("/elsewhere"), tmp.path() + QStringLiteral("/L.lock")));
    EXPECT_EQ(third.acquire(tmp.path(), QStringLiteral("L")), setupsys::InstanceLock::Result::Failed);
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/elsewhere")));
}

TEST(LanguageTable, LoadsStringTablesAsDataOnly)
{
    for (const char* lang : {"ENU", "CHT", "CHS", "JPN"}) {
        setupsys::LanguageTable t;
        ASSERT_TRUE(t.load(QStringLiteral(SETUP_LANG_DIR "/Setup%1.json").arg(QLatin1String(lang)))) << lang;
        // The list has gaps, for example 9 and 14, so only the ids named here are required of each
        // language.
        for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 20, 21, 22, 23, 24, 25})
            EXPECT_FALSE(t.text(id).isEmpty()) << lang << " " << id;
        EXPECT_EQ(t.language(), QLatin1String(lang));
    }
    QTemporaryDir tmp;
    const QString f = tmp.path() + QStringLiteral("/t.json");
    // Valid JSON is not enough: the top level must be an object, "strings" must be an object too,
    // and at least one entry must be usable. A key that is not a number and the id 0 do not count.
    // The last literal is split in two because E is a hex digit and would otherwise be read as
    // part of the \\x escape.
    const char* bad[] = {"", "not json", "[1,2]", "{\"strings\": []}", "{\"strings\": {\"x\": \"y\", \"0\": \"z\"}}",
                         "\x7f" "ELF binary"};
    for (const char* b : bad) {
        SetupMachine::Write(f, b);
        setupsys::LanguageTable t;
        EXPECT_FALSE(t.load(f)) << b;
    }
    // Unusable entries are skipped without failing the load: 2 has a number for its text and 70000
    // is out of range, which leaves only id 1 and a size of 1.
    SetupMachine::Write(f, "{\"strings\": {\"1\": \"Install\", \"2\": 5, \"70000\": \"no\"}}");
    setupsys::LanguageTable t;
    ASSERT_TRUE(t.load(f));
    EXPECT_EQ(t.size(), 1);
    EXPECT_EQ(t.text(1), QStringLiteral("Install"));
}

// What is there but cannot be read as a small regular file is refused with a reason that names
// it, without blocking; a missing file is only missing.
TEST(DataFiles, OnlyRegularFilesOfABoundedSizeAreRead)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/setup.ini");
    const QString fifo = tmp.path() + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // Each case puts one kind of thing at the same path, and the profile reader, the language
    // table and the registry store all have to treat it alike.
    const struct {
        const char* what;
        std::function<void()> plant;
        const char* says;  // empty: no refusal
    } cases[] = {
        {"missing", [] {}, ""},
        {"regular", [&] { SetupMachine::Write(path, "[s]\nk=v\n"); }, ""},
        {"fifo", [&] { ::mkfifo(QFile::encodeName(path).constData(), 0644); }, "a FIFO, not a regular file"},
        {"folder", [&] { QDir().mkpath(path); }, "a folder, not a regular file"},
        // A link is refused whatever it names: never opened through, so no device or FIFO is.
        {"link to a fifo", [&] { QFile::link(fifo, path); }, "symbolic link"},
        {"link to a device", [&] { QFile::link(QStringLiteral("/dev/zero"), path); }, "symbolic link"},
        {"link to a regular file", [&] { QFile::link(tmp.path() + QStringLiteral("/fifo-less"), path);
                                         SetupMachine::Write(tmp.path() + QStringLiteral("/fifo-less"), "[s]\nk=v\n"); },
         "symbolic link"},
        {"too large", [&] { SetupMachine::Write(path, QByteArray((4 << 20) + 1, 'x')); }, "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case planted. remove takes files, FIFOs and links, the link
        // itself and not its target, while rmdir takes the folder; the call that does not fit
        // simply fails, so neither result is checked.
        QFile::remove(path);
        QDir().rmdir(path);
        c.plant();
        // Opening a FIFO for reading normally waits for a writer, which could hang the test. The
        // watchdog therefore has to exist before the first read, and it covers the linked FIFO as
        // well as the path itself.
        FifoWatchdog watchdog({fifo, path});
        const IniFile ini(path);
        setupsys::LanguageTable table;
        // This holds in each case, the regular file included, because its profile text is not
        // JSON. Whether the file was refused shows only in error().
        EXPECT_FALSE(table.load(path));
        QString registryWhy;
        const bool registryUsable = setupsys::RegistryStore(path).usable(&registryWhy);
        EXPECT_FALSE(watchdog.fired());
        // Missing and regular files end here with both errors empty. The registry result is not
        // checked for them.
        if (*c.says == 0) {
            EXPECT_TRUE(ini.error().isEmpty()) << ini.error().toStdString();
            EXPECT_TRUE(table.error().isEmpty()) << table.error().toStdString();
            continue;
        }
        EXPECT_TRUE(ini.error().contains(QLatin1String(c.says))) << ini.error().toStdString();
        EXPECT_TRUE(ini.error().contains(path)) << ini.error().toStdString();
        EXPECT_TRUE(table.error().contains(QLatin1String(c.says))) << table.error().toStdString();
        EXPECT_FALSE(registryUsable);
        EXPECT_TRUE(registryWhy.contains(QLatin1String(c.says))) << registryWhy.toStdString();
    }
}

TEST(LanguageTable, ThreeLetterAbbreviations)
{
    // The region decides where it matters: en_GB differs from en_US, and zh_TW from zh_CN, also
    // with a script name in between. A bare language has a default, the C locale counts as US
    // English, and an unknown locale gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"en_US", "ENU"}, {"en", "ENU"},  {"en_GB", "ENG"}, {"zh_TW", "CHT"}, {"zh_Hant_TW", "CHT"},
        {"zh_CN", "CHS"}, {"zh", "CHS"},  {"ja_JP", "JPN"}, {"de_DE", "DEU"}, {"C", "ENU"},
        {"xx_!!", ""},
    };
    for (const auto& [locale, want] : cases)
        EXPECT_EQ(setupsys::LanguageAbbreviation(QString::fromLatin1(locale)), QString::fromLatin1(want)) << locale;
}

TEST(ManagerChannel, RealProcessTableSeesLiveProcessesOnly)
{
    setupsys::ResetProcesses();
    // Both paths are made canonical, so a link on the way to the test program does not make them
    // differ.
    EXPECT_EQ(QFileInfo(setupsys::Processes().executable(getpid())).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // 0x7ffffff0 is far above the highest process id Linux hands out, so no such process can
    // exist. The lookups answer with an empty string or -1.
    EXPECT_EQ(setupsys::Processes().executable(0x7ffffff0), QString());
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "/run/user/4321");
    EXPECT_EQ(setupsys::ManagerRuntimeDir(), QStringLiteral("/run/user/4321/quillon"));
    qunsetenv("XDG_RUNTIME_DIR");
    // Without the variable the folder falls back to /tmp, with the effective user id in its name
    // to keep users apart.
    EXPECT_EQ(setupsys::ManagerRuntimeDir(), QStringLiteral("/tmp/quillon-%1").arg(geteuid()));
    // The marker's start time is the process's own, whatever its name holds.
    EXPECT_EQ(setupsys::Processes().ownerUid(getpid()), static_cast<long>(geteuid()));
    EXPECT_EQ(setupsys::Processes().ownerUid(0x7ffffff0), -1);
    EXPECT_EQ(setupsys::Processes().startTime(0x7ffffff0), -1);
    QFile stat(QStringLiteral("/proc/self/stat"));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself hold blanks and parentheses, so splitting starts after
    // the last closing one, plus 2 to pass it and the blank. Index 0 is then field 3 of the line,
    // and index 19 is field 22, the start time.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    EXPECT_EQ(setupsys::Processes().startTime(getpid()), fields[19].toLongLong());
    EXPECT_GT(setupsys::Processes().startTime(getpid()), 0);
    // A null value means the variable was unset before the test, and it already is again at this
    // point.
    if (!saved.isNull())
        qputenv("XDG_RUNTIME_DIR", saved);
}

// Without a runtime folder a per-user Setup locks in the user's own data folder: a name in /tmp
// that another user made first cannot keep it out.
TEST(SetupLock, APerUserRunWithoutARuntimeFolderLocksInItsOwnFolder)
{
    QTemporaryDir tmp;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_DATA_HOME", tmp.path().toUtf8());
    // A fixed id other than 0 makes this a per-user run even when the tests themselves run as
    // root.
    setupsys::Hooks().effectiveUid = [] { return uid_t(4321); };
    // The layout is worked out from the hooks and the environment at the time of the call, so the
    // result is taken before either is put back.
    const QString lock = setupsys::CurrentLayout().lockDir;
    setupsys::ResetHooks();
    EXPECT_EQ(lock, tmp.path() + QStringLiteral("/quillon-setup"));
    if (!saved.isNull())
        qputenv("XDG_RUNTIME_DIR", saved);
    // Unlike XDG_RUNTIME_DIR, this variable was set by the test, so it has to be removed again if
    // it was not there before.
    if (savedData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedData);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SystemState : public SetupMachine {};

TEST_F(SystemState, DirOfPathVersionTestsAndCompatMarks)
{
    QString out;
    // The result is the index of the last slash, 4 in "/usr/bin", and the folder keeps that slash.
    // Without a slash the result is -1 and the old content of out is cleared.
    EXPECT_EQ(GetDirOfPath(QStringLiteral("/usr/bin"), &out), 4);
    EXPECT_EQ(out, QStringLiteral("/usr/"));
    EXPECT_EQ(GetDirOfPath(QStringLiteral("Setup"), &out), -1);
    EXPECT_EQ(out, QString());

    EXPECT_EQ(IsWindowsNT6(), 0);  // Linux
    EXPECT_EQ(DetectWow64(), 0);
    // Only platform 2 with major version exactly 6 counts. 10 gives 0, so this is not a test for
    // "6 or later".
    const struct {
        int platform, major, want;
    } versions[] = {{2, 6, 1}, {2, 5, 0}, {2, 10, 0}, {1, 6, 0}};
    for (const auto& v : versions) {
        setupsys::Hooks().osVersion = {v.platform, v.major, 1};
        EXPECT_EQ(IsWindowsNT6(), v.want) << v.platform << "." << v.major;
    }
    EXPECT_EQ(PersistCompatFlag(QStringLiteral("/m/Setup")), 0);
    // The second call must succeed as well and leave a single entry, which the list of names below
    // confirms.
    EXPECT_EQ(PersistCompatFlag(QStringLiteral("/m/Setup")), 0);
    // A store of its own on the file under the test root shows that the mark was really saved
    // there, under the program's path as value name and with the number 1.
    setupsys::RegistryStore store(root + QStringLiteral("/var/lib/quillon-setup/registry.json"));
    EXPECT_EQ(store.valueNames(QString::fromLatin1(kCompatPersistedKey)), QStringList{QStringLiteral("/m/Setup")});
    EXPECT_EQ(store.value(QString::fromLatin1(kCompatPersistedKey), QStringLiteral("/m/Setup"))->number, 1u);
}

}  // namespace
