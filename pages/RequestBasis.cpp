#include "RequestBasis.h"

#include <QCoreApplication>
#include <QReadLocker>

#include <cstring>

#include "VXRaidAPI.h"

void WipeBytes(void* bytes, std::size_t size)
{
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

RequestBasis::RequestBasis(Kind kind, unsigned char controller) : m_kind(kind), m_controller(controller)
{
    std::memset(static_cast<void*>(&m_print), 0, sizeof(m_print));
}

RequestBasis::~RequestBasis()
{
    // The copy holds the controller's and the volumes' password fields.
    WipeBytes(&m_print, sizeof(m_print));
}

RequestBasis::Fingerprint RequestBasis::Configuration(const KRC5X_CONTROLLER_INFO& info)
{
    Fingerprint print;
    std::memset(static_cast<void*>(&print), 0, sizeof(print));
    print.info = info;
    for (RAID_PORT& volume : print.info.volumes)
        volume.rebuiltAmount = 0;
    return print;
}

RequestBasis::Fingerprint RequestBasis::Firmware(const KRC5X_CONTROLLER_INFO& info,
                                                 const CONTROLLER_PROPERTIES& properties)
{
    Fingerprint print;
    std::memset(static_cast<void*>(&print), 0, sizeof(print));
    print.info.controllerId = info.controllerId;
    print.info.marker = info.marker;
    std::memcpy(print.info.devicePath, info.devicePath, sizeof(info.devicePath));
    print.info.serialNumber = info.serialNumber;
    print.properties.mode = properties.mode;
    print.properties.chipVersion = properties.chipVersion;
    print.properties.capabilities = properties.capabilities;
    std::memcpy(print.properties.product, properties.product, sizeof(properties.product));
    std::memcpy(print.properties.version, properties.version, sizeof(properties.version));
    return print;
}

RequestBasis RequestBasis::OfConfiguration(unsigned char controller, const KRC5X_CONTROLLER_INFO& shown)
{
    RequestBasis basis(Kind::Configuration, controller);
    basis.m_print = Configuration(shown);
    return basis;
}

RequestBasis RequestBasis::OfFirmware(unsigned char controller, const CONTROLLER_PROPERTIES& shown)
{
    RequestBasis basis(Kind::Firmware, controller);
    if (controller >= kMaxControllers)
        return basis;
    QReadLocker lock(&snapshotLock);
    basis.m_print = Firmware(g_VXRaidAPI.controllerBlocks[controller].controllerInfo, shown);
    return basis;
}

bool RequestBasis::StillHolds(unsigned char selected) const
{
    if (selected != m_controller || m_controller >= kMaxControllers || !g_VXRaidAPI.IsControllerPresent())
        return false;
    Fingerprint now;
    {
        QReadLocker lock(&snapshotLock);
        if (g_VXRaidAPI.nControllerCount <= static_cast<int>(m_controller))
            return false;
        const CONTROLLER_BLOCK& block = g_VXRaidAPI.controllerBlocks[m_controller];
        now = m_kind == Kind::Configuration ? Configuration(block.controllerInfo)
                                            : Firmware(block.controllerInfo, block.properties);
    }
    const bool same = std::memcmp(&now, &m_print, sizeof(now)) == 0;
    WipeBytes(&now, sizeof(now));
    return same;
}

QString ControllersChangedText()
{
    return QCoreApplication::translate("RequestBasis",
                                       "The controllers changed while the question was open, so nothing was sent: "
                                       "please check your choice and apply it again.");
}
