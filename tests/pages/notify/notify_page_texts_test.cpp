// The event log, e-mail and one-button backup pages in Japanese and both Chinese languages: every
// caption of a fixed-size label, button and check box fits the box the page gives it.
#include "notify_test_util.h"
#include "caption_fit.h"

#include <QWriteLocker>

#include "ButtonBackupPage.h"
#include "EmailPage.h"
#include "EventLogPage.h"

namespace {

class NotifyPageTextsTest : public NotifyPageTest {};

TEST_F(NotifyPageTextsTest, NoCaptionClipsInAnyLanguage)
{
    {
        QWriteLocker lock(&snapshotLock);
        g_VXRaidAPI.nControllerCount = 0;
    }
    EXPECT_TRUE(captionfit::InEachLanguage([&](const char* language) {
        EventLogPage log(&background_, nullptr);
        EmailPage mail(&background_, nullptr);
        ButtonBackupPage backup(&background_, 0, nullptr);
        for (const QWidget* page : {static_cast<QWidget*>(&log), static_cast<QWidget*>(&mail),
                                    static_cast<QWidget*>(&backup)})
            EXPECT_TRUE(captionfit::Fits(*page)) << language;
    }));
}

}  // namespace
