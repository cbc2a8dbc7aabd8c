// main() for GoogleTest suites that need a Qt application object. Runs headless unless the
// caller chose a platform. The widget variant installs the GUI-thread guard (gui_thread_guard.h).
#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef QUILLON_TEST_WIDGETS
#include <QApplication>
#include <QThread>

#include <atomic>

#include "gui_thread_guard.h"
#include "platform/drive.h"

namespace {

// Touched on the GUI thread only.
int g_dispatchDepth = 0;
int g_allowed = 0;
std::atomic<int> g_violations{0};

// Counts the events the GUI thread is dispatching: device work inside one is work of the
// running program, which belongs on a worker.
class GuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool gui = QThread::currentThread() == thread();
        if (gui)
            ++g_dispatchDepth;
        const bool result = QApplication::notify(receiver, event);
        if (gui)
            --g_dispatchDepth;
        return result;
    }
};

void CheckDriveAccess(const char* operation, int number)
{
    QCoreApplication* app = QCoreApplication::instance();
    QThread* current = QThread::currentThread();
    if (app == nullptr || current != app->thread() || g_allowed > 0)
        return;
    if (g_dispatchDepth == 0 && current->loopLevel() == 0)
        return;
    ++g_violations;
    ADD_FAILURE() << "drive " << number << ": " << operation
                  << " on the GUI thread while its event loop runs (device work belongs on a worker)";
}

}  // namespace

namespace guitest {

AllowGuiThreadDeviceWork::AllowGuiThreadDeviceWork() { ++g_allowed; }
AllowGuiThreadDeviceWork::~AllowGuiThreadDeviceWork() { --g_allowed; }
int GuiThreadDeviceViolations() { return g_violations.load(); }

}  // namespace guitest
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
#ifdef QUILLON_TEST_WIDGETS
    GuardedApplication app(argc, argv);
    platform::SetDriveAccessCheck(&CheckDriveAccess);
    const int result = RUN_ALL_TESTS();
    platform::SetDriveAccessCheck(nullptr);
    return result;
#else
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
#endif
}
