// Shows a message window of each kind and the about box, saves each as a PNG (with the cut-away
// outline transparent) into the folder given as the first argument, and quits after the number of
// milliseconds given as the second (default 1500) so that a screenshot of the screen can be taken.
// The third names the folder of the branding pictures; a fourth names a translation ("ja", "zh_CN",
// "zh_TW"), and the message windows then tell three events as the program words them.
#include "AboutWindow.h"
#include "MessageWindow.h"
#include "ShapedButton.h"
#include "SkinButton.h"
#include "SkinFonts.h"
#include "VXRaidAPI.h"
#include "quillon_resources.h"
#include "skin_test_util.h"

#include <QApplication>
#include <QDir>
#include <QBitmap>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QTimer>
#include <QTranslator>

// Everything is built and every PNG saved before the event loop starts; the loop then only keeps
// the windows on screen and animated until the timer ends it. The skin window made last is shown
// but not saved.
int main(int argc, char** argv)
{
    InitQuillonResources();
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Text that is not a number gives 0, which ends the program as soon as the event loop runs.
    const int ms = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1500;
    const QString branding = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QCoreApplication::applicationDirPath();
    VXRaidAPI().SetAppDir(branding);
    QDir().mkpath(out);
    // Installing a translator does not hand over ownership, so it has to live in main until exec()
    // returns.
    QTranslator translator;
    // The count is tested first, so argv[4] is read only when it was given. "ja" loads
    // :/translations/VXRaidMgr_ja.qm; if loading fails, the fixed English texts below are used.
    const bool translated =
        argc > 4 &&
        translator.load(QStringLiteral(":/translations/VXRaidMgr_%1.qm").arg(QString::fromLocal8Bit(argv[4])));
    if (translated)
        QCoreApplication::installTranslator(&translator);

    // Never shown itself; it serves as parent of the windows below. Being declared after app, it
    // is destroyed before it.
    QWidget owner;
    // The index is the window kind, and codes and names below follow the same order. The third
    // text holds quotes, & and angle brackets, characters that rich text would take as markup.
    QString texts[3] = {
        QStringLiteral("Controller 1: a new RAID is created (RAID 5, Disk1 Disk2 Disk3)."),
        QStringLiteral("Controller 1: RAID 1 in degrade mode. Disk 2 unplugged."),
        QStringLiteral("Controller 1: RAID 0 in broken mode! Data on <Volume \"A&B\"> is lost."),
    };
    if (translated) {
        // A RAID created, a member unplugged from a now degraded RAID, one from a now broken RAID.
        const int codes[3] = {21, 9, 6};
        for (int kind = 0; kind < 3; ++kind) {
            EVENT_LOG_ENTRY entry;
            entry.code = codes[kind];
            entry.diskIndex = 1;
            entry.arg1 = QStringLiteral("RAID 5 (Volume1)");
            entry.arg2 = QStringLiteral("ST1000DM003 (Z1D5ABCD)");
            entry.arg3 = QStringLiteral("305419896");
            QString english;
            // The english result is required by the call but not used here.
            CVXRaidAPI::FormatEventText(entry, texts[kind], english);
        }
    }
    const char* names[3] = {"message_info", "message_warning", "message_error"};
    for (int kind = 0; kind < 3; ++kind) {
        auto* w = new MessageWindow(texts[kind], kind, &owner, true);
        // Puts the three windows side by side, at x = 20, 375 and 730.
        w->move(20 + kind * 355, 20);
        w->show();
        SaveShapedWindow(w, QDir(out).filePath(QLatin1String(names[kind]) + QStringLiteral(".png")));
    }
    auto* about = new AboutWindow(
        QStringLiteral("<font color=blue>Stavenor<br>Version 1.0.0<br>Tessaly Storage Inc.<br>All rights reserved.</font>"),
        &owner, true);
    about->move(20, 320);
    about->show();
    SaveShapedWindow(about, QDir(out).filePath(QStringLiteral("about.png")));
    // The main window's skin elements on their background, as the main window lays them out.
    static QPixmap pics[64];
    // Next unused slot in pics. The array never moves, so pointers to its slots stay valid while
    // later pictures load. The calls below take 31 of the 64 slots; keep the total within 64 when
    // adding pictures.
    int n = 0;
    auto pic = [&](const QString& name) {
        pics[n] = QPixmap(QStringLiteral(":/Images/") + name);
        return &pics[n++];
    };
    // Qt::Window makes this a top-level window although it has a parent.
    auto* skinDemo = new QWidget(&owner, Qt::Window | Qt::FramelessWindowHint);
    QPixmap* bg = pic(QStringLiteral("RaidGUI.bmp"));
    // Dark pixels of the mask picture become set bits and stay visible; light ones are cut away.
    skinDemo->setMask(QBitmap::fromPixmap(*pic(QStringLiteral("RaidGUI_mask.bmp"))));
    QPalette pal = skinDemo->palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(*bg));
    skinDemo->setPalette(pal);
    // A pixmap brush repeats, so the window takes the picture's exact size to show it once.
    skinDemo->resize(bg->size());
    const int W = bg->width(), H = bg->height();
    // Fills the array in the order normal, click, rollover, which is the order the button
    // constructors are given them. "mini" loads mini_normal.bmp, mini_click.bmp and
    // mini_rollover.bmp.
    auto trio = [&](const QString& name, QPixmap** three) {
        for (int i = 0; i < 3; ++i)
            three[i] = pic(name + (i == 0 ? QStringLiteral("_normal.bmp") : i == 1 ? QStringLiteral("_click.bmp")
                                                                                   : QStringLiteral("_rollover.bmp")));
    };
    auto skinButton = [&](const QString& name, int x, int y, bool sticky, int id) {
        QPixmap* t[3];
        trio(name, t);
        auto* b = new SkinButton(t[0], t[1], t[2], QString(), id, sticky, skinDemo);
        // The normal picture sets the button's size.
        b->setGeometry(x, y, t[0]->width(), t[0]->height());
        return b;
    };
    skinButton(QStringLiteral("mini"), 197, 11, false, -1);
    skinButton(QStringLiteral("close"), W - 179, 11, false, -1);
    skinButton(QStringLiteral("about"), W - 70, 64, false, -1);
    skinButton(QStringLiteral("mute"), W - 30 - 75, 64, false, -1);
    skinButton(QStringLiteral("Basic"), 0, 115, true, 100)->setPressed(true);
    skinButton(QStringLiteral("Advanced"), 0, 290, true, 101);
    QPixmap* tabMask = pic(QStringLiteral("TabButton_mask.bmp"));
    const char* tabs[3] = {"RaidST", "Event", "Config"};
    for (int i = 0; i < 3; ++i) {
        QPixmap* t[3];
        trio(QLatin1String(tabs[i]), t);
        auto* b = new ShapedButton(t[0], t[1], t[2], tabMask, 10 + i, skinDemo);
        // The tabs stand 66 pixels apart, at y = 118, 184 and 250.
        b->move(46, 118 + 66 * i);
        if (i == 0)
            b->setPressed(true);
    }
    // Created before the title because later siblings are stacked on top; the other way round, the
    // page would cover the title.
    auto* page = new QLabel(skinDemo);
    page->setPixmap(*pic(QStringLiteral("subpage_bg.bmp")));
    page->setGeometry(147, 94, 609, 391);
    auto* title = new QLabel(skinDemo);
    title->setText(QStringLiteral("<h3><font face=Verdana color=blue>RAID and Disk Information</font></h3>"));
    title->setGeometry(147 + 35, 94 + 8, 334, 31);
    // These pictures come from the branding folder on disk, not from the resources. A missing file
    // gives a null pixmap and so a label of size 0 by 0.
    auto brand = [&](const QString& file, int x, int y) {
        auto* l = new QLabel(skinDemo);
        const QPixmap p(branding + QLatin1Char('/') + file);
        l->setPixmap(p);
        l->setGeometry(x, y, p.width(), p.height());
    };
    brand(QStringLiteral("RaidAPTitle.bmp"), 266, 32);
    brand(QStringLiteral("Company.bmp"), W - 32, 79);
    // Only the variable's presence counts: even an empty value or "0" selects the rebuilding view.
    const bool rebuilding = qEnvironmentVariableIsSet("SKIN_SHOTS_REBUILD");
    auto movie = [&](const QString& file, QRect r) {
        auto* l = new QLabel(skinDemo);
        // The label does not take ownership of the movie, so skinDemo is made its parent.
        auto* m = new QMovie(branding + QLatin1Char('/') + file, QByteArray(), skinDemo);
        l->setMovie(m);
        l->setGeometry(r);
        m->start();
    };
    if (rebuilding) {
        movie(QStringLiteral("speed_left.gif"), QRect(105, H - 71, 208, 43));
        movie(QStringLiteral("speed_right.gif"), QRect(W - 303, H - 71, 208, 43));
        auto* status = new QLabel(skinDemo);
        QFont f(QStringLiteral("Verdana"), 8);
        f.setWeight(QFont::Bold);
        status->setFont(f);
        status->setWordWrap(true);
        status->setAlignment(Qt::AlignCenter);
        status->setText(QStringLiteral("<font color=blue>Rebuilding RAID 1<br>Controller1, P1<br>Disk3 (37%)</font>"));
        status->setGeometry(W / 2 - 70, H - 67, 155, 50);
    } else {
        // Without a rebuild, one animation takes the place of the two side ones and the status
        // text.
        movie(QStringLiteral("center.gif"), QRect(W / 2 - 75, H - 63, 164, 48));
    }
    skinDemo->move(1100, 20);
    skinDemo->show();

    // exit(), not quit(): quit() first asks every shown window to close, and hide-on-close ones refuse.
    QTimer::singleShot(ms, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
