// Event texts: every code, English and translated, and the disk-error lines.
#include "VXRaidAPI.h"
#include "model_test_util.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Translates every row of the shared context to "<row>" marked, so the test sees which parts of a
// text went through the translator.
class MarkingTranslator : public QTranslator {
public:
    // Qt asks each installed translator in turn. A null string means "no translation here", so for
    // other contexts the search goes on and ends at the source text.
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        if (qstrcmp(context, "CVXRaidAPI") != 0)
            return QString();
        return QStringLiteral("<") + QString::fromLatin1(sourceText) + QStringLiteral(">");
    }
    // The base class counts a translator with no loaded catalogue as empty. This one makes its
    // texts in translate(), so it reports that it has some.
    bool isEmpty() const override { return false; }
};

// Builds one entry that serves every code. The indices count from 0 and the texts from 1, so 0 and
// 4 show as "Controller 1" and "Disk 5". The module field appears in no expected text.
EVENT_LOG_ENTRY Entry(int code, const QString& arg1 = QStringLiteral("Data (A1B2)"))
{
    EVENT_LOG_ENTRY e;
    e.code = code;
    e.controllerIndex = 0;
    e.diskIndex = 4;
    e.arg1 = arg1;
    e.arg2 = QStringLiteral("Corvane CV800 (SN-1)");
    e.arg3 = QStringLiteral("123");
    e.module = QStringLiteral("ignored");
    return e;
}

using Tr = std::function<QString(const char*)>;

// The expected text of a code, with tr() applied to each translated row.
QString Expected(int code, const Tr& tr)
{
    // Two headings: head1 names the controller alone, head3 adds the disk slot and its model. Only
    // the words "Controller" and "Disk" go through tr; numbers and field values stay as they are.
    const QString head1 = QStringLiteral("[") + tr("Controller") + QStringLiteral(" 1: 123]\n");
    const QString head3 = QStringLiteral("[") + tr("Controller") + QStringLiteral(" 1: 123, ") + tr("Disk") +
                          QStringLiteral(" 5: Corvane CV800 (SN-1)]\n");
    // Spells out Entry's default arg1, so Expected fits only entries that keep that default. The
    // trailing space adds to the leading space of the rows, giving "Data (A1B2)  is created." with
    // two spaces.
    const QString vol = QStringLiteral("Data (A1B2) ");
    const auto l4 = [&](const char* t7, const char* t9) { return head3 + tr(t7) + QStringLiteral("\n") + vol + tr(t9); };
    const char* plugged = "A member disk is plugged in.";
    const char* unplugged = "A member disk is unplugged.";
    switch (code) {
    // Codes 1 and 2 bypass tr and have no heading: their text stays English even with a translator
    // installed.
    case 1: return QStringLiteral("Plug in a new RAID controller.");
    case 2: return QStringLiteral("Unplug the existing RAID controller.");
    case 3: return l4(plugged, " is in NORMAL state.");
    case 4: return head1 + vol + tr(" has been rebuilt successfully.");
    case 5: return l4(plugged, " is in BROKEN state.");
    case 6: return l4(unplugged, " is in BROKEN state.");
    case 7: return l4(unplugged, " is in BROKEN state.") + QStringLiteral("\n") + tr("The rebuilding process is suspended.");
    case 8: return l4(plugged, " is in DEGRADED state.");
    case 9: return l4(unplugged, " is in DEGRADED state.");
    case 10: return l4(unplugged, " is in DEGRADED state.") + QStringLiteral("\n") + tr("The rebuilding process is suspended.");
    case 11: return l4(plugged, " is in REBUILDING state.");
    case 12: return l4(unplugged, " is in REBUILDING state.");
    case 14: return l4(plugged, " is in Backup state.");
    case 17: return head3 + tr("The disk is plugged in.");
    case 18: return head3 + tr("The disk is unplugged.");
    case 21: return head1 + vol + tr(" is created.");
    case 22: return head1 + vol + tr(" is deleted.");
    case 25: return head1 + tr("The voltage is abnormal.") + QStringLiteral(" (Data (A1B2))");
    case 26: return head1 + tr("The fan speed is abnormal.") + QStringLiteral(" (Data (A1B2))");
    case 27: return head1 + tr("The temperature is abnormal.") + QStringLiteral(" (Data (A1B2))");
    // A controller not watched: the disk guard's own words (arg1) between its two sentences.
    case 28: return head1 + tr(g_szWatchText[0]) + QStringLiteral("\nData (A1B2)\n") + tr(g_szWatchText[1]);
    // Codes 28 and 29 take their rows from g_szWatchText, so new wording there changes the
    // expectation too, unlike the literal rows above.
    case 29: return head1 + tr(g_szWatchText[2]);
    // Codes without a text, such as 0, 13 or 30, expect an empty string.
    default: return QString();
    }
}

QString English(const char* row)
{
    return QString::fromLatin1(row);
}

// Must wrap a row exactly as MarkingTranslator does, since the translated texts are compared with
// it.
QString Marked(const char* row)
{
    return QStringLiteral("<") + QString::fromLatin1(row) + QStringLiteral(">");
}

TEST(EventText, EveryCodeWithoutTranslation)
{
    for (int code = -2; code <= 30; ++code) {
        // Code 19 reads arg1 as a number of error bits, which the default "Data (A1B2)" is not;
        // DiskErrorBits covers it.
        if (code == 19)
            continue;
        // Prefilled so that a code without a text fails the test unless the call clears both
        // outputs.
        QString text = QStringLiteral("stale");
        QString english = QStringLiteral("stale");
        CVXRaidAPI::FormatEventText(Entry(code), text, english);
        EXPECT_EQ(english, Expected(code, English)) << "code " << code;
        EXPECT_EQ(text, english) << "code " << code;
    }
    QString text = QStringLiteral("stale");
    QString english;
    // The low bits equal 3, a known code, but the top bit makes the value negative. The whole
    // value has to be compared, so no text results. This call also covers the pointer overload.
    CVXRaidAPI::FormatEventText(Entry(static_cast<int>(0x80000003u)), &text, &english);
    EXPECT_TRUE(text.isEmpty());
}

TEST(EventText, EveryCodeTranslated)
{
    MarkingTranslator translator;
    // The translator acts on the whole process, so it must be removed before tests that expect
    // plain English. The checks in between are EXPECT_, which do not leave the function early.
    QCoreApplication::installTranslator(&translator);
    for (int code = 0; code <= 30; ++code) {
        if (code == 19)
            continue;
        QString text;
        QString english;
        CVXRaidAPI::FormatEventText(Entry(code), text, english);
        EXPECT_EQ(text, Expected(code, Marked)) << "code " << code;
        // The English text stays unmarked while the translator is installed.
        EXPECT_EQ(english, Expected(code, English)) << "code " << code;
    }
    // Disk errors: heading and each error line translated, fields as they are.
    QString text;
    QString english;
    CVXRaidAPI::FormatEventText(Entry(19, QStringLiteral("8193")), text, english);
    EXPECT_EQ(text, QStringLiteral("[<Controller> 1: 123, <Disk> 5: Corvane CV800 (SN-1)]\n"
                                   "<This disk has the following error(s):>\n<Access Disk Signature Error>\n"
                                   "<Access Page 1 RAID Info Sector Error>"));
    QCoreApplication::removeTranslator(&translator);
}

TEST(EventText, DiskErrorBits)
{
    const QString head = QStringLiteral("[Controller 1: 123, Disk 5: Corvane CV800 (SN-1)]\n"
                                        "This disk has the following error(s):");
    struct Case {
        const char* arg1;
        QString text;
    };
    // 8193 is 8192 + 1, two bits and so two lines. 49152 is 16384 + 32768, bits that have no line,
    // so the heading stands alone. Zero, text that is no number, -1 and 65536, which needs a 17th
    // bit, give no text at all.
    const Case cases[] = {
        {"8193", head + QStringLiteral("\nAccess Disk Signature Error\nAccess Page 1 RAID Info Sector Error")},
        {"49152", head},
        {"2", head + QStringLiteral("\nInitialize RAID Info Sector Error")},
        {"0", QString()},
        {"", QString()},
        {"NULL", QString()},
        {"abc", QString()},
        {"65536", QString()},
        {"-1", QString()},
    };
    for (const Case& c : cases) {
        QString text;
        QString english;
        CVXRaidAPI::FormatEventText(Entry(19, QString::fromLatin1(c.arg1)), text, english);
        EXPECT_EQ(english, c.text) << c.arg1;
        EXPECT_EQ(text, c.text) << c.arg1;
    }
    QString all;
    QString english;
    // 16383 sets the lowest 14 bits. One line break follows the bracketed heading and one precedes
    // each of the 14 error lines, 15 in all.
    CVXRaidAPI::FormatEventText(Entry(19, QStringLiteral("16383")), all, english);
    EXPECT_EQ(all.count(QLatin1Char('\n')), 1 + 14);
}

TEST(EventText, PlaceholdersInFieldsStayLiteral)
{
    // Chained QString::arg calls would replace markers inside values already inserted. Fields
    // holding %1, %2, %3 and %10 show that inserted text is not scanned again.
    EVENT_LOG_ENTRY e = Entry(21, QStringLiteral("Vol %2 %1 (%10)"));
    e.arg3 = QStringLiteral("%3");
    e.controllerIndex = 3;
    QString text;
    QString english;
    CVXRaidAPI::FormatEventText(e, text, english);
    EXPECT_EQ(english, QStringLiteral("[Controller 4: %3]\nVol %2 %1 (%10)  is created."));

    // The same check for a text with the disk heading and a closing line, with markers in both the
    // volume and the disk model.
    EVENT_LOG_ENTRY d = Entry(7, QStringLiteral("%9%10"));
    d.arg2 = QStringLiteral("M %7 (%8)");
    CVXRaidAPI::FormatEventText(d, text, english);
    EXPECT_EQ(english, QStringLiteral("[Controller 1: 123, Disk 5: M %7 (%8)]\nA member disk is unplugged.\n"
                                      "%9%10  is in BROKEN state.\nThe rebuilding process is suspended."));
}

}  // namespace
