// An SMTP server for the mail tests: aiosmtpd on 127.0.0.1 and a free port, run by the system's
// Python (tests/model/smtp_test_server.py, whose path the krc_test_smtp_server target gives).
// Every accepted mail is written to a JSON file: sender, recipients, login, TLS and the message
// bytes in base64. Header only.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class SmtpTestServer {
public:
    SmtpTestServer() = default;
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;
    ~SmtpTestServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // False with the reason when the server cannot run here (the test skips then).
    bool Start(const QStringList& args, QString* why)
    {
        if (!dir_.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) {
            *why = QStringLiteral("/usr/bin/python3 is missing");
            return false;
        }
        out_ = dir_.filePath(QStringLiteral("mail.json"));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(QUILLON_TEST_SMTP_SERVER), QStringLiteral("--out"), out_} + args);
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
        if (!line.startsWith("PORT ")) {
            *why = QStringLiteral("unexpected server output");
            return false;
        }
        port_ = static_cast<quint16>(line.mid(5).trimmed().toUInt());
        return port_ != 0;
    }

    quint16 port() const { return port_; }
    bool HasMail() const { return QFile::exists(out_); }
    // The last mail taken, empty when none came.
    QJsonObject Mail() const
    {
        QFile f(out_);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    // The message bytes of the last mail.
    QByteArray MailData() const
    {
        return QByteArray::fromBase64(Mail().value(QStringLiteral("data")).toString().toLatin1());
    }
    // Serves the event loop until a mail has come or `timeoutMs` has passed; then as Mail().
    QJsonObject WaitForMail(int timeoutMs) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && !HasMail())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return Mail();
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString out_;
    quint16 port_ = 0;
};

}  // namespace testsupport

// Starts `server` with `args`, or skips the test with the reason it cannot run.
#define START_SMTP(server, args)               \
    do {                                       \
        QString why;                           \
        if (!(server).Start(args, &why))       \
            GTEST_SKIP() << why.toStdString(); \
    } while (false)
