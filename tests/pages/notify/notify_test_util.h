// What the tests of the event log, e-mail and backup pages share: a private data folder and key
// file, the scripted boxes and dialogs, the page background, and an SMTP server (aiosmtpd).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <ostream>
#include <sys/resource.h>

#include "VXRaidAPI.h"
#include "page_dialogs_recorder.h"
#include "platform/data_protection.h"
#include "quillon_resources.h"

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

// aiosmtpd on 127.0.0.1 and a free port; every accepted mail is written to a JSON file.
class TestSmtpServer {
public:
    ~TestSmtpServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // False with the reason when it cannot run here (the test skips then).
    bool Start(const QStringList& args, QString* why)
    {
        out_ = dir_.filePath(QStringLiteral("mail.json"));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(NOTIFY_TEST_SMTP_SERVER), QStringLiteral("--out"), out_} + args);
        QByteArray line;
        while (!line.contains('\n')) {
            if (!process_.waitForReadyRead(20000)) {
                *why = process_.state() == QProcess::NotRunning && process_.exitCode() == 77
                           ? QStringLiteral("python3-aiosmtpd is not installed")
                           : QStringLiteral("the test SMTP server did not start");
                return false;
            }
            line += process_.readAllStandardOutput();
        }
        port_ = static_cast<quint16>(line.mid(5).trimmed().toUInt());
        return line.startsWith("PORT ") && port_ != 0;
    }
    quint16 port() const { return port_; }
    bool HasMail() const { return QFile::exists(out_); }
    QJsonObject WaitForMail(int timeoutMs) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && !HasMail())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QFile f(out_);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString out_;
    quint16 port_ = 0;
};

#define START_SMTP(server, args)                 \
    do {                                         \
        QString why;                             \
        if (!(server).Start(args, &why))         \
            GTEST_SKIP() << why.toStdString();   \
    } while (false)
