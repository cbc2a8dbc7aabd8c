/*
 * Takes and gives back the model's device-busy token, and words the refusal of a request to a
 * controller that is not watched.
 */
#include "DeviceHold.h"

#include "RequestTexts.h"
#include "VXRaidAPI.h"
#include "VXRaidDefs.h"
#include "platform/clock.h"

#include <QReadLocker>

#include <cstring>

QString NotWatchedRefusalText(const QString& board, const QString& why)
{
    QString text = VXRaidTr(g_szWatchText[5]).arg(board);
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    return text + QLatin1Char('\n') + VXRaidTr(g_szWatchText[1]);
}

DeviceHold::DeviceHold(CVXRaidAPI& api, const Stop& stop, const Step& step) : m_api(api)
{
    // The token is tried before the stop is asked, so a free token is taken even when a stop is
    // already requested.
    while (!m_api.TrySetDeviceBusy()) {
        if (stop && stop())
            return;
        if (step)
            step();
        else
            platform::SleepMs(kStepMs);
    }
    m_held = true;
}

void DeviceHold::release()
{
    if (!m_held)
        return;
    // Cleared first, so that the destructor after an explicit release cannot free a token someone
    // else has taken since.
    m_held = false;
    m_api.SetDeviceBusy(false);
}

bool ModelRequestDevice::Hold(const Stop& stop)
{
    // An earlier hold must go first: the new wait would otherwise block on the token this object
    // itself holds.
    m_hold.reset();
    m_hold.emplace(m_api, stop);
    if (!m_hold->held())
        m_hold.reset();
    return m_hold.has_value();
}

ControllersNow ModelRequestDevice::CopyControllersNow() { return m_api.CopyControllersNow(); }

void ModelRequestDevice::BringModelToBoard(int place, const BoardAnswer& answer)
{
    m_api.BringModelToBoard(place, answer.answered, answer.through.data());
}

QString ModelRequestDevice::NotWatchedRefusal(int place) { return NotWatchedRefusalNow(m_api, place); }

QString NotWatchedRefusalNow(const CVXRaidAPI& api, int place)
{
    QString why;
    uint32_t serial = 0;
    char product[sizeof(CONTROLLER_PROPERTIES::product)] = {};
    {
        // One read lock covers all the reads, so the reason and the name belong to the same
        // snapshot.
        QReadLocker lock(&snapshotLock);
        if (!api.IsNotWatched(place))
            return {};
        why = api.controllerNotWatched[place];
        serial = api.controllerBlocks[place].controllerInfo.serialNumber;
        std::memcpy(product, api.controllerBlocks[place].properties.product, sizeof product);
    }
    return NotWatchedRefusalText(BoardName(place, serial, product), why);
}
