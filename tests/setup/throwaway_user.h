// A user of the machine's user database for one test, made with useradd (root only) and removed
// with userdel when the object ends, with its own group and, when asked, membership of further
// groups. Its home is given and made by the test (nothing of it is left by userdel).
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

class ThrowawayUser {
public:
    // `home` is recorded as the user's home; `groups` (existing groups' names) are their
    // supplementary groups; `tag` tells apart the users one test makes.
    explicit ThrowawayUser(const QString& home, const QStringList& groups = {}, const QString& tag = QString())
        : name_(QStringLiteral("qs59t%1").arg(::getpid()) + tag)
    {
        if (::geteuid() != 0) {
            why_ = QStringLiteral("making a user needs root");
            return;
        }
        QStringList args{QStringLiteral("-M"), QStringLiteral("-U"), QStringLiteral("-d"), home,
                         QStringLiteral("-s"), QStringLiteral("/bin/sh")};
        if (!groups.isEmpty())
            args << QStringLiteral("-G") << groups.join(QLatin1Char(','));
        args << name_;
        if (!Run(QStringLiteral("useradd"), args, &why_))
            return;
        made_ = true;
        const struct passwd* pw = ::getpwnam(name_.toLocal8Bit().constData());
        if (!pw) {
            why_ = QStringLiteral("the new user is not in the user database");
            return;
        }
        uid_ = pw->pw_uid;
        gid_ = pw->pw_gid;
    }
    ~ThrowawayUser()
    {
        if (!made_)
            return;
        QString why;
        (void)Run(QStringLiteral("userdel"), {QStringLiteral("-f"), name_}, &why);
        // userdel removes the user's own group with them; one left (another member) goes here.
        if (::getgrnam(name_.toLocal8Bit().constData()))
            (void)Run(QStringLiteral("groupdel"), {name_}, &why);
    }
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    [[nodiscard]] bool ok() const { return made_ && uid_ != 0; }
    [[nodiscard]] const QString& why() const { return why_; }
    [[nodiscard]] uid_t uid() const { return uid_; }
    [[nodiscard]] gid_t gid() const { return gid_; }
    [[nodiscard]] const QString& name() const { return name_; }

private:
    // Runs one of the user database tools; another test's tool holding the database's lock is
    // waited for (the tools refuse at once while it is held).
    static bool Run(const QString& tool, const QStringList& args, QString* why)
    {
        for (int attempt = 0; attempt < 600; ++attempt) {
            QProcess p;
            p.start(tool, args);
            if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return true;
            *why = tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
            if (!why->contains(QLatin1String("lock")))
                return false;
            ::usleep(50000);
        }
        return false;
    }

    QString name_;
    QString why_;
    bool made_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};
