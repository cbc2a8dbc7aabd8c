// The GUI-thread guard of the widget test suites (installed by qt_gtest_main_widgets): a drive
// opened, read or written on the GUI thread while it dispatches an event or runs an event loop
// fails the running test. Device work that the program does on the GUI thread before its window
// is shown (the first scan, the first hardware-monitor reading) is done by tests from the test
// body, outside any event, where the guard lets it pass.
#pragma once

namespace guitest {

// Device work on the GUI thread that a test knows to be allowed although an event is being
// dispatched (for example a fixture that scans from inside a slot of its own): the guard lets it
// pass while an object of this class lives. Nests.
class AllowGuiThreadDeviceWork {
public:
    AllowGuiThreadDeviceWork();
    ~AllowGuiThreadDeviceWork();
    AllowGuiThreadDeviceWork(const AllowGuiThreadDeviceWork&) = delete;
    AllowGuiThreadDeviceWork& operator=(const AllowGuiThreadDeviceWork&) = delete;
};

// Drive operations the guard refused since the program started (each also failed its test).
int GuiThreadDeviceViolations();

}  // namespace guitest
