#include "ConfigureRaidThread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DeviceHold.h"
#include "RequestRunner.h"
#include "RaidRequest.h"
#include "VXRaidAPI.h"
#include "transport/board_change.h"

namespace {

int ClampCount(int count)
{
    return std::clamp(count, 0, kRequestVolumes);
}

// The configuration requests started and not settled yet, of every page.
std::atomic<int> g_pendingRequests{0};

}  // namespace

ConfigureRaidThread::ConfigureRaidThread(QObject* parent) : QThread(parent)
{
    connect(this, &QThread::finished, this, &ConfigureRaidThread::SettleResult);
}

ConfigureRaidThread::~ConfigureRaidThread()
{
    stopAndWait();
    // The program's end may destroy the page before the finish reached the GUI thread.
    SettleResult();
    WipeBytes(raidVolumes, sizeof(raidVolumes));
    WipeBytes(extraVolumes, sizeof(extraVolumes));
}

void ConfigureRaidThread::stopAndWait()
{
    requestStop();
    wait();
}

void ConfigureRaidThread::setParameters(unsigned char controller, const RAID_VOLUME* volumes, int count,
                                        const RAID_VOLUME* extra, int extraCount, int type)
{
    if (isRunning())
        return;
    nController = controller;
    WipeBytes(raidVolumes, sizeof(raidVolumes));
    nRaidVolumes = volumes != nullptr ? ClampCount(count) : 0;
    if (nRaidVolumes > 0)
        std::memcpy(raidVolumes, volumes, sizeof(RAID_VOLUME) * static_cast<std::size_t>(nRaidVolumes));
    WipeBytes(extraVolumes, sizeof(extraVolumes));
    nExtraVolumes = extra != nullptr ? ClampCount(extraCount) : 0;
    if (nExtraVolumes > 0)
        std::memcpy(extraVolumes, extra, sizeof(RAID_VOLUME) * static_cast<std::size_t>(nExtraVolumes));
    nConfigureType = type;
    m_basis.reset();
    m_sentTo.reset();
    m_sent = false;
    m_refusal = ControllersChangedText();
    m_stop.store(false);
}

void ConfigureRaidThread::setBasis(const RequestBasis& basis)
{
    if (isRunning())
        return;
    m_basis = basis;
}

bool ConfigureRaidThread::AnyRequestPending() { return g_pendingRequests.load() > 0; }

bool ConfigureRaidThread::startRequest()
{
    if (isRunning() || AnyRequestPending())
        return false;
    m_pending.store(true);
    ++g_pendingRequests;
    start(QThread::InheritPriority);
    return true;
}

void ConfigureRaidThread::EndPending()
{
    if (m_pending.exchange(false))
        --g_pendingRequests;
}

namespace {

std::string ResultLineOf(const std::string& board, int type, bool sent)
{
    const char* what = type == CONFIGURE_BASIC_DELETE_ALL ? "delete all volumes"
                       : type == CONFIGURE_ADV_DELETE     ? "delete volumes"
                                                          : "create a volume";
    return "Configuration request of " + board + " (" + what + "): " +
           (sent ? "sent to the controller" : "failed, it did not reach the controller");
}

}  // namespace

std::string ConfigureRaidThread::ResultLine(int controller, int type, bool sent)
{
    return ResultLineOf("controller " + std::to_string(controller + 1), type, sent);
}

std::string ConfigureRaidThread::BoardResultLine(bool sent) const
{
    if (!m_sentTo)
        return ResultLine(nController, nConfigureType, sent);
    return ResultLineOf(m_sentTo->BoardNameNow(g_VXRaidAPI.CopyControllersNow()).toStdString(), nConfigureType,
                        sent);
}

void ConfigureRaidThread::SettleResult()
{
    // Called as the run ends: this returns at once, and what the run left is then ours to read.
    wait();
    std::string line;
    bool failed = false;
    if (platform::TakeRequestResult(line, failed) && platform::NewFlashesRefused()) {
        // Made again here, so that it names the board by the number it has now.
        line = BoardResultLine(m_sent);
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        CVXRaidAPI& api = g_VXRaidAPI;
        api.WriteEventLog(api.MessageEntry(kRaidConfigurationModule, QString::fromStdString(line), failed ? 2 : 0));
    }
    m_unlogged.reset();
    // The run's Finished was delivered before this (both are queued in order): its page has
    // taken the outcome, so another request may start.
    EndPending();
}

void ConfigureRaidThread::run()
{
    CVXRaidAPI& api = g_VXRaidAPI;
    std::unique_ptr<platform::UnloggedRequest> unlogged;
    bool configuring = false;
    RequestRun run;
    run.stop = [this] { return m_stop.load() || platform::NewFlashesRefused(); };
    // Held before the last look at the ending: an ending that comes later waits for this request.
    run.held = [&unlogged] { unlogged = std::make_unique<platform::UnloggedRequest>(); };
    // The configuration sent before this one changes nothing of how this run's board is told.
    ForgetBoardChange();
    run.send = [&](int place, const RecordCheck& holds) {
        nController = static_cast<unsigned char>(place);
        const int mode = ModeForType(nConfigureType);
        const RAID_VOLUME* second = nExtraVolumes > 0 ? extraVolumes : nullptr;
        // Only once the controller's own record passed does the configuration count as running;
        // the progress dialog is told the place it goes to.
        std::optional<BoardChange> change;
        const RecordCheck check = [&](const KRC5X_CONTROLLER_INFO& record, const CONTROLLER_PROPERTIES& properties) {
            if (!holds(record, properties))
                return false;
            api.SetConfiguring(true);
            configuring = true;
            change = ConfigurationChange(record, properties.product, raidVolumes, nRaidVolumes, mode == 1);
            emit Sending(place);
            return true;
        };
        // What this request may change of what tells its board is expected of it from its first
        // write on, before the device goes back to the monitor's rescan.
        auto sendVerdict = [&change](SendVerdict verdict) {
            if (change && verdict != SendVerdict::Refused)
                ExpectBoardChange(*change);
            return verdict;
        };
        if (m_configure) {
            // The stand-in of the send: the check runs as it does on a send, against the record
            // the model holds for the place (a controller that answers as the model last saw it).
            const ControllersNow now = api.CopyControllersNow();
            if (place >= now.count() || !check(now.block(place).controllerInfo, now.block(place).properties))
                return SendVerdict::Refused;
            return sendVerdict(m_configure(nController, nRaidVolumes, raidVolumes, nExtraVolumes, second, mode)
                                   ? SendVerdict::Sent
                                   : SendVerdict::Failed);
        }
        return sendVerdict(api.ConfigureRaid(nController, nRaidVolumes, raidVolumes, nExtraVolumes, second, mode, check));
    };
    ModelRequestDevice device(api);
    RequestOutcome outcome = RunRequest(device, m_basis ? &*m_basis : nullptr, run);
    WipeBytes(raidVolumes, sizeof(raidVolumes));
    WipeBytes(extraVolumes, sizeof(extraVolumes));
    if (configuring && !outcome.sent())
        api.SetConfiguring(false);
    outcome.result = nConfigureType;
    if (outcome.stopped) {
        // Nothing was sent and nobody waits for a verdict: the run ends as it was asked to.
        m_basis.reset();
        emit Finished(outcome);
        return;
    }
    if (outcome.refused()) {
        m_refusal = outcome.refusal;
        m_basis.reset();
        emit Finished(outcome);
        return;
    }
    // Handed over before it is reported, for whoever logs it (SettleResult, or the end through exit()).
    m_sentTo = std::optional<RequestBasis>(m_basis->NamingOnly());
    m_basis.reset();
    m_sent = outcome.sent();
    platform::HandOverRequestResult(BoardResultLine(m_sent), !m_sent);
    m_unlogged = std::move(unlogged);
    // A sent request is the configuring flag's from here (set when its check passed, given up by
    // the verdict); its Finished changes nothing of the progress window, so another request need
    // not wait for its delivery.
    if (m_sent)
        EndPending();
    emit Finished(outcome);
}
