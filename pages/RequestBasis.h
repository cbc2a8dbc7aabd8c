// What a request to a controller was built from, kept across the question that confirms it.
//
// A modal question runs the event loop, so the monitor's refreshes reach the pages while it is
// open: a disk may come or go, a volume may break, another controller may take the selected
// place. A page therefore builds its whole request (members, sizes, password bytes, target
// controller) before it asks, records here what that request was built from, and after Yes sends
// the request only if the model still shows the same for the same controller and that controller
// is still the one the page shows. Otherwise it sends nothing and tells the user so
// (ControllersChangedText).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

#include "transport/krc5x_records.h"

class RequestBasis {
public:
    // A RAID configuration request: everything the controller record holds of `controller` as the
    // page's snapshot copy `shown` held it (disks, volumes, the controller's identity and
    // password). Only the rebuilt amount of a rebuilding volume is left out: it moves on its own
    // and no request is built from it.
    static RequestBasis OfConfiguration(unsigned char controller, const KRC5X_CONTROLLER_INFO& shown);
    // A firmware update: the product, version and flash number the page showed for `controller`,
    // and the identity (serial number, drive, id) the model holds for it now.
    static RequestBasis OfFirmware(unsigned char controller, const CONTROLLER_PROPERTIES& shown);

    RequestBasis(const RequestBasis& other) = default;
    RequestBasis& operator=(const RequestBasis& other) = default;
    ~RequestBasis();

    [[nodiscard]] unsigned char controller() const { return m_controller; }

    // Whether the request may still be sent: `selected` is still the basis's controller, a
    // controller is present at that place and the model's snapshot (read under snapshotLock)
    // shows the same as when the request was built.
    [[nodiscard]] bool StillHolds(unsigned char selected) const;

private:
    enum class Kind { Configuration, Firmware };
    RequestBasis(Kind kind, unsigned char controller);

    // The fields the request depends on, in one comparable record.
    struct Fingerprint {
        KRC5X_CONTROLLER_INFO info;
        CONTROLLER_PROPERTIES properties;
    };
    static Fingerprint Configuration(const KRC5X_CONTROLLER_INFO& info);
    static Fingerprint Firmware(const KRC5X_CONTROLLER_INFO& info, const CONTROLLER_PROPERTIES& properties);

    Kind m_kind;
    unsigned char m_controller;
    Fingerprint m_print;
};

// Zeroes `size` bytes so that the compiler keeps the stores (password copies after their use).
void WipeBytes(void* bytes, std::size_t size);

// The one sentence a page shows when it sent nothing because the controllers changed while its
// question was open.
QString ControllersChangedText();
