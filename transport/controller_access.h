// The one way every per-controller operation reaches its controller: open the drive recorded for
// it in the mailbox table (five attempts, 1 s apart), refuse a controller without a mailbox
// sector, and close the handle on every path.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/drive.h"
#include "transport/exchange.h"

inline constexpr int kControllerOpenAttempts = 5;
inline constexpr uint32_t kControllerOpenPauseMs = 1000;

// True for the controller indices the module keeps (0 to 3).
[[nodiscard]] bool IsControllerIndex(int controller);

enum class ControllerOpen {
    Opened,
    NoController,  // controller index outside 0 to 3
    DoesNotOpen,   // five failed opens
    NoMailbox,     // mailbox LBA 0 (the handle is closed again)
};

// Opens the drive recorded for controller `controller` in the mailbox table. Only on Opened are
// drive (which the caller closes) and lba (its mailbox sector) set.
[[nodiscard]] ControllerOpen OpenControllerDrive(int controller, platform::Drive*& drive, uint32_t& lba);
// The same for the drive `path` with mailbox sector `mailboxLba` (a drive the board answered on).
[[nodiscard]] ControllerOpen OpenDriveAt(const char* path, uint32_t mailboxLba, platform::Drive*& drive,
                                         uint32_t& lba);

// An open handle on a controller's recorded drive, closed when the object goes. Its exchanges
// share one mailbox keeper: the sector's content is read before the first request and written
// back when the handle closes.
class ControllerHandle {
public:
    // Opens controller `controller`. Valid() is false for an index outside 0 to 3, a drive that
    // did not open after five attempts, or a mailbox LBA of 0; nothing is exchanged then.
    explicit ControllerHandle(int controller);
    ~ControllerHandle();
    ControllerHandle(const ControllerHandle&) = delete;
    ControllerHandle& operator=(const ControllerHandle&) = delete;

    [[nodiscard]] bool Valid() const { return handle_ != nullptr; }
    // What the open gave: Opened, or why the handle never became valid.
    [[nodiscard]] ControllerOpen Result() const { return result_; }
    [[nodiscard]] platform::Drive* Get() const { return handle_; }
    [[nodiscard]] uint32_t Lba() const { return lba_; }
    // Writes the kept mailbox sector back and closes the handle now (the destructor does nothing
    // afterwards).
    void Close();

private:
    platform::Drive* handle_ = nullptr;
    std::optional<MailboxKeeper> keeper_;
    uint32_t lba_ = 0;
    ControllerOpen result_ = ControllerOpen::NoController;
};
