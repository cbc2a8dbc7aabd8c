// What the tests of the event log, e-mail and backup pages share: a private data folder and key
// file, the scripted boxes and dialogs, the page background, and the SMTP server of the mail
// tests (smtp_test_server.h).
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <csignal>
#include <ostream>
#include <sys/resource.h>

#include "VXRaidAPI.h"
#include "page_dialogs_recorder.h"
#include "platform/data_protection.h"
#include "quillon_resources.h"
#include "smtp_test_server.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

class NotifyPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitQuillonResources();
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dataPath()));
        g_VXRaidAPI.SetAppDir(dataPath());
        platform::SetDataProtectionKeyFile(dir_.filePath(QStringLiteral("keys/data-protection.key")).toStdString());
        g_VXRaidAPI.mailInfo = MAIL_INFO();
        g_VXRaidAPI.newLogEntries.clear();
        g_VXRaidAPI.SetControllerPresent(false);
        background_ = QPixmap(609, 391);
        background_.fill(Qt::gray);
    }
    void TearDown() override
    {
        platform::SetDataProtectionKeyFile(std::string());
        g_VXRaidAPI.newLogEntries.clear();
        g_VXRaidAPI.mailInfo = MAIL_INFO();
        g_VXRaidAPI.SetControllerPresent(false);
    }

    QString dataPath() const { return dir_.filePath(QStringLiteral("data")); }
    QString dataFile(const QString& name) const { return dataPath() + QLatin1Char('/') + name; }
    static QByteArray ReadBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool WriteBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    QTemporaryDir dir_;
    QPixmap background_;
    PageDialogsRecorder dialogs_;
};

// While it lives, no file of the process may grow beyond `bytes` (a full disk, also for root,
// whom folder permissions do not stop).
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};
