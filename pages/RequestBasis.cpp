#include "RequestBasis.h"

#include <QCoreApplication>
#include <QReadLocker>

#include <algorithm>
#include <cstring>
#include <memory>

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
    // The copies hold the controller's and the volumes' password fields, the request a password.
    WipeBytes(&m_print, sizeof(m_print));
    if (!m_request.empty())
        WipeBytes(m_request.data(), m_request.size());
}

RequestBasis::Fingerprint RequestBasis::Firmware(const KRC5X_CONTROLLER_INFO& info,
                                                 const CONTROLLER_PROPERTIES& properties)
{
    Fingerprint print;
    std::memset(static_cast<void*>(&print), 0, sizeof(print));
    // The id is left out: every full scan hands it out anew, while the board stays the same.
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

namespace {

// What makes a volume the same volume for a change of its settings: the fields that change on
// their own (state, rebuild, the settings themselves, the carried words that follow the state)
// and its password are left out.
RAID_PORT VolumeIdentity(const RAID_PORT& volume)
{
    RAID_PORT same = volume;
    same.volumeFlag0 = 0;
    same.volumeWord2 = 0;
    same.state = 0;
    std::memset(same.password, 0, sizeof(same.password));
    same.volumeByte92 = 0;
    same.rebuildMember = 0;
    same.rebuiltAmount = 0;
    same.rebuildPriority = 0;
    same.standbyTimer = 0;
    for (VOLUME_MEMBER& m : same.members) {
        m.present = 0;
        m.memberByte1 = 0;
    }
    return same;
}

}  // namespace

KRC5X_CONTROLLER_INFO RequestBasis::Named(const KRC5X_CONTROLLER_INFO& info) const
{
    KRC5X_CONTROLLER_INFO named;
    std::memset(static_cast<void*>(&named), 0, sizeof(named));
    named.marker = info.marker;
    std::memcpy(named.devicePath, info.devicePath, sizeof(info.devicePath));
    named.serialNumber = info.serialNumber;
    for (int p = 0; p < kControllerPorts; ++p)
        if ((m_namedDisks & (1u << p)) != 0)
            named.disks[p] = info.disks[p];
    for (int v = 0; v < kControllerVolumes; ++v) {
        if ((m_namedVolumes & (1u << v)) == 0)
            continue;
        if (m_kind == Kind::VolumeSettings) {
            named.volumes[v] = VolumeIdentity(info.volumes[v]);
            continue;
        }
        named.volumes[v] = info.volumes[v];
        named.volumes[v].rebuiltAmount = 0;
    }
    return named;
}

bool RequestBasis::SameNamedParts(const KRC5X_CONTROLLER_INFO& info) const
{
    KRC5X_CONTROLLER_INFO named = Named(info);
    const bool same = std::memcmp(&named, &m_print.info, sizeof(named)) == 0;
    WipeBytes(&named, sizeof(named));
    return same;
}

bool RequestBasis::SameBoard(const KRC5X_CONTROLLER_INFO& info) const
{
    return info.marker == m_print.info.marker && info.serialNumber == m_print.info.serialNumber &&
           std::memcmp(info.devicePath, m_print.info.devicePath, sizeof(info.devicePath)) == 0;
}

RequestBasis RequestBasis::OfConfiguration(unsigned char controller, const CONTROLLER_BLOCK& shown,
                                           std::vector<uint8_t> request, Builder rebuild, unsigned namedDisks,
                                           unsigned namedVolumes)
{
    RequestBasis basis(Kind::Configuration, controller);
    basis.m_namedDisks = namedDisks & ((1u << kControllerPorts) - 1);
    basis.m_namedVolumes = namedVolumes & ((1u << kControllerVolumes) - 1);
    basis.m_print.info = basis.Named(shown.controllerInfo);
    basis.m_request = std::move(request);
    basis.m_rebuild = std::move(rebuild);
    return basis;
}

RequestBasis RequestBasis::OfFirmware(unsigned char controller, const KRC5X_CONTROLLER_INFO& shownInfo,
                                      const CONTROLLER_PROPERTIES& shown)
{
    RequestBasis basis(Kind::Firmware, controller);
    basis.m_print = Firmware(shownInfo, shown);
    return basis;
}

RequestBasis RequestBasis::OfVolumeSettings(unsigned char controller, const CONTROLLER_BLOCK& shown,
                                            unsigned char volume)
{
    RequestBasis basis(Kind::VolumeSettings, controller);
    if (volume < kControllerVolumes)
        basis.m_namedVolumes = 1u << volume;
    basis.m_print.info = basis.Named(shown.controllerInfo);
    return basis;
}

bool RequestBasis::HoldsFor(const CONTROLLER_BLOCK& now) const
{
    if (m_kind == Kind::Firmware) {
        Fingerprint print = Firmware(now.controllerInfo, now.properties);
        const bool same = std::memcmp(&print, &m_print, sizeof(print)) == 0;
        WipeBytes(&print, sizeof(print));
        return same;
    }
    if (m_kind == Kind::VolumeSettings) {
        if (m_namedVolumes == 0)
            return false;
        for (int v = 0; v < kControllerVolumes; ++v)
            if ((m_namedVolumes & (1u << v)) != 0 && now.controllerInfo.volumes[v].inUse == kVolumeEmpty)
                return false;
        return SameNamedParts(now.controllerInfo);
    }
    if (m_request.empty() || !m_rebuild || !SameNamedParts(now.controllerInfo))
        return false;
    std::vector<uint8_t> rebuilt = m_rebuild(now);
    const bool same = rebuilt == m_request;
    if (!rebuilt.empty())
        WipeBytes(rebuilt.data(), rebuilt.size());
    return same;
}

bool RequestBasis::HoldsForRecord(const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) const
{
    auto now = std::make_unique<CONTROLLER_BLOCK>();
    std::memset(static_cast<void*>(now.get()), 0, sizeof(CONTROLLER_BLOCK));
    now->controllerInfo = record;
    now->properties = properties;
    const bool holds = HoldsFor(*now);
    WipeBytes(now.get(), sizeof(CONTROLLER_BLOCK));
    return holds;
}

RecordCheck RequestBasis::SendCheck() const
{
    return [this](const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) {
        return HoldsForRecord(record, properties);
    };
}

bool RequestBasis::StillHolds(unsigned char selected) const
{
    if (selected != m_controller || m_controller >= kMaxControllers || !g_VXRaidAPI.IsControllerPresent())
        return false;
    auto now = std::make_unique<CONTROLLER_BLOCK>();
    {
        QReadLocker lock(&snapshotLock);
        if (g_VXRaidAPI.nControllerCount <= static_cast<int>(m_controller))
            return false;
        *now = g_VXRaidAPI.controllerBlocks[m_controller];
    }
    const bool holds = HoldsFor(*now);
    WipeBytes(now.get(), sizeof(CONTROLLER_BLOCK));
    return holds;
}

int RequestBasis::HoldingPlace() const
{
    // A firmware update and a settings change go only to the place they were confirmed for.
    if (m_kind != Kind::Configuration)
        return StillHolds(m_controller) ? m_controller : -1;
    if (m_controller >= kMaxControllers || !g_VXRaidAPI.IsControllerPresent())
        return -1;
    auto now = std::make_unique<CONTROLLER_BLOCK>();
    int listed = -1;
    {
        QReadLocker lock(&snapshotLock);
        const int count = std::min(static_cast<int>(g_VXRaidAPI.nControllerCount), kMaxControllers);
        for (int c = 0; c < count && listed < 0; ++c)
            if (SameBoard(g_VXRaidAPI.controllerBlocks[c].controllerInfo))
                listed = c;
        if (listed >= 0)
            *now = g_VXRaidAPI.controllerBlocks[listed];
    }
    // The board is listed once: found and changed means the request no longer holds.
    const int place = listed >= 0 && HoldsFor(*now) ? listed : -1;
    WipeBytes(now.get(), sizeof(CONTROLLER_BLOCK));
    return place;
}

QString ControllersChangedText()
{
    return QCoreApplication::translate("RequestBasis",
                                       "The controllers changed since this page was shown, so nothing was sent: "
                                       "please check your choice and apply it again.");
}
