// The committed translation files: every text of the manager finished in Japanese and both Chinese
// languages, with every %n place and keyboard accelerator kept, no English left behind except the
// texts that read the same everywhere, and no entry for the texts that always stay English.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
    QString type;  // "unfinished", "obsolete", "vanished" or empty when finished
};

QList<Message> ReadTs(const QString& language)
{
    QList<Message> messages;
    QFile file(QStringLiteral(QUILLON_TS_DIR "/VXRaidMgr_%1.ts").arg(language));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open the translation file of " << language.toStdString();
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
    EXPECT_FALSE(xml.hasError()) << language.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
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
    auto keys = [](const QList<Message>& messages) {
        QSet<QString> set;
        for (const Message& m : messages)
            set.insert(m.context + QLatin1Char('\n') + m.source);
        return set;
    };
    const auto english = keys(ReadTs(QStringLiteral("en")));
    for (const QString& language : kTranslated)
        EXPECT_EQ(keys(ReadTs(language)), english) << language.toStdString();
}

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
