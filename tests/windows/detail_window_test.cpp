// The skinned detail windows: frame, OK, drag and close, and what they show.
#include "SkinButton.h"
#include "SmartInfoWindow.h"
#include "SystemInfoWindow.h"
#include "detail_fixture.h"
#include "skin_test_util.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <memory>

namespace {

struct DetailWindowTest : ::testing::Test {
    void SetUp() override
    {
        EnsureSkin();
        owner = std::make_unique<QWidget>();
    }
    std::unique_ptr<QWidget> owner;
};

TEST_F(DetailWindowTest, OkHidesAndClearsTheShowFlag)
{
    SmartInfoWindow w(owner.get());
    EXPECT_TRUE(w.showFlag());
    EXPECT_FALSE(w.isVisible());
    w.show();
    QTest::mouseClick(w.okButton(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.showFlag());
}

}  // namespace
