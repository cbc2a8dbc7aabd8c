// The committed translation files: every text of the manager finished in Japanese and both Chinese
// languages, with every %n place and keyboard accelerator kept, no English left behind except the
// texts that read the same everywhere, and no entry for the texts that always stay English.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
    QString type;  // "unfinished", "obsolete", "vanished" or empty when finished
};

QList<Message> ReadTsFile(const QString& path)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            current = Message{context, {}, {}, {}};
        } else if (name == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            current.translation = xml.readElementText();
            messages.append(current);
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

QList<Message> ReadTs(const QString& language)
{
    return ReadTsFile(QStringLiteral(QUILLON_TS_DIR "/VXRaidMgr_%1.ts").arg(language));
}

// Context and source text of each message.
QSet<QString> Keys(const QList<Message>& messages)
{
    QSet<QString> set;
    for (const Message& m : messages)
        set.insert(m.context + QLatin1String(": ") + m.source);
    return set;
}

QSet<QString> Places(const QString& text)
{
    static const QRegularExpression place(QStringLiteral("%L?\\d+"));
    QSet<QString> found;
    for (auto it = place.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

int Accelerators(const QString& text)
{
    return QString(text).remove(QStringLiteral("&&")).count(QLatin1Char('&'));
}

const QStringList kTranslated = {QStringLiteral("ja"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW")};

// Texts that read the same in every language: RAID level names and short codes.
const QSet<QString> kSameEverywhere = {QStringLiteral("OK"),     QStringLiteral("ID"),     QStringLiteral("RAID 0"),
                                       QStringLiteral("RAID 1"), QStringLiteral("RAID 3"), QStringLiteral("RAID 5"),
                                       QStringLiteral("RAID 10")};

TEST(TranslationFiles, EveryTextIsFinishedWithItsPlacesAndAccelerators)
{
    for (const QString& language : kTranslated) {
        const auto messages = ReadTs(language);
        ASSERT_GT(messages.size(), 250) << language.toStdString();
        for (const Message& m : messages) {
            const std::string where = language.toStdString() + " / " + m.context.toStdString() + " / " +
                                      m.source.toStdString();
            EXPECT_TRUE(m.type.isEmpty()) << where << " is " << m.type.toStdString();
            EXPECT_FALSE(m.translation.trimmed().isEmpty()) << where;
            EXPECT_EQ(Places(m.translation), Places(m.source)) << where;
            EXPECT_EQ(Accelerators(m.translation), Accelerators(m.source)) << where;
            if (m.source.contains(QLatin1String("Stavenor"))) {
                EXPECT_TRUE(m.translation.contains(QLatin1String("Stavenor"))) << where;
            }
            if (!kSameEverywhere.contains(m.source)) {
                EXPECT_NE(m.translation, m.source) << where << " is left in English";
            }
        }
    }
}

TEST(TranslationFiles, AllFourFilesHoldTheSameTexts)
{
    const auto english = Keys(ReadTs(QStringLiteral("en")));
    for (const QString& language : kTranslated)
        EXPECT_EQ(Keys(ReadTs(language)), english) << language.toStdString();
}

// The extraction run again into a copy of the English file: a text added to the sources, or gone
// from them, without the extraction target having been run fails here. It exists in the builds
// that have Qt's translation tools and the GUI sources (the normal build of the test command).
#ifdef QUILLON_LUPDATE
TEST(TranslationFiles, HoldEveryTextOfTheSourcesAndNoOther)
{
    QFile list(QStringLiteral(QUILLON_TEXT_EXTRACTION));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList args = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("VXRaidMgr_en.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_TS_DIR "/VXRaidMgr_en.ts"), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
    args << QStringLiteral("-silent") << QStringLiteral("-ts") << copy;
    QProcess lupdate;
    lupdate.start(QStringLiteral(QUILLON_LUPDATE), args);
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    const QSet<QString> extracted = Keys(ReadTsFile(copy));
    const QSet<QString> committed = Keys(ReadTs(QStringLiteral("en")));
    ASSERT_FALSE(extracted.isEmpty());
    for (const QString& text : extracted - committed)
        ADD_FAILURE() << "in the sources but not in the translation files: " << text.toStdString();
    for (const QString& text : committed - extracted)
        ADD_FAILURE() << "in the translation files but no longer in the sources: " << text.toStdString();
}
#endif

// The translations are written from the table in tools/translations: run over copies of the files,
// the tool must find every text in it and leave every file as committed. A text the table lacks
// stops the tool; a translation edited in a file but not in the table would be lost by its next run.
#ifdef QUILLON_FILL_TRANSLATIONS
TEST(TranslationFiles, TheTableHoldsEveryTextAndTranslationOfTheFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& language : kTranslated) {
        const QString name = QStringLiteral("VXRaidMgr_%1.ts").arg(language);
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_TS_DIR "/") + name, dir.filePath(name)));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner));
    }
    QProcess fill;
    fill.start(QStringLiteral(QUILLON_PYTHON3), {QStringLiteral(QUILLON_FILL_TRANSLATIONS), dir.path()});
    ASSERT_TRUE(fill.waitForFinished(120000));
    ASSERT_EQ(fill.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fill.exitCode(), 0) << fill.readAllStandardError().toStdString();

    for (const QString& language : kTranslated) {
        const QString name = QStringLiteral("VXRaidMgr_%1.ts").arg(language);
        const auto written = ReadTsFile(dir.filePath(name));
        const auto committed = ReadTs(language);
        ASSERT_EQ(written.size(), committed.size()) << language.toStdString();
        for (int i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].translation, committed[i].translation)
                << language.toStdString() << " / " << committed[i].context.toStdString() << " / "
                << committed[i].source.toStdString() << ": the table holds another translation";
        }
        QFile a(dir.filePath(name));
        QFile b(QStringLiteral(QUILLON_TS_DIR "/") + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == b.readAll()) << name.toStdString() << " is laid out otherwise by the tool";
    }
}
#endif

TEST(TranslationFiles, TextsThatAlwaysStayEnglishHaveNoEntry)
{
    const QSet<QString> sharedEnglish = {QStringLiteral("Source"), QStringLiteral("Target"),
                                         QStringLiteral("RAID Settings")};
    for (const QString& language : kTranslated + QStringList{QStringLiteral("en")}) {
        for (const Message& m : ReadTs(language)) {
            EXPECT_FALSE(m.context == QLatin1String("CVXRaidAPI") && sharedEnglish.contains(m.source))
                << language.toStdString() << ": " << m.source.toStdString();
            EXPECT_NE(m.context, QStringLiteral("RaidMiscSettingPage")) << language.toStdString();
        }
    }
}

}  // namespace
