#include "ConfigureRaidThread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DeviceHold.h"
#include "RaidRequest.h"
#include "VXRaidAPI.h"

namespace {

int ClampCount(int count)
{
    return std::clamp(count, 0, kRequestVolumes);
}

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
}

void ConfigureRaidThread::run()
{
    CVXRaidAPI& api = g_VXRaidAPI;
    DeviceHold hold(api, [this] { return m_stop.load() || platform::NewFlashesRefused(); });
    if (!hold.held())
        return;
    // Held before the last look at the ending: an ending that comes later waits for this request.
    auto unlogged = std::make_unique<platform::UnloggedRequest>();
    if (m_stop.load() || platform::NewFlashesRefused())
        return;
    // The state the request goes into is the one the last holder of the device published.
    // No send without what the request was made of.
    const ControllersNow now = api.CopyControllersNow();
    const int place = m_basis ? m_basis->HoldingPlace(now) : -1;
    bool refused = place < 0;
    bool sent = false;
    bool configuring = false;
    auto startConfiguring = [&api, &configuring]() {
        api.SetConfiguring(true);
        configuring = true;
    };
    if (!refused) {
        nController = static_cast<unsigned char>(place);
        const int mode = ModeForType(nConfigureType);
        const RAID_VOLUME* second = nExtraVolumes > 0 ? extraVolumes : nullptr;
        // The last poll may be seconds old: the controller's own record, read just before the
        // list is built, must still hold what the request is made of. Only then does the
        // configuration count as running.
        bool boardAnswered = false;
        const RecordCheck holds = m_basis->SendCheck(now, boardAnswered);
        const RecordCheck check = [&holds, &startConfiguring](const KRC5X_CONTROLLER_INFO& record,
                                                             const CONTROLLER_PROPERTIES& properties) {
            if (!holds(record, properties))
                return false;
            startConfiguring();
            return true;
        };
        if (m_configure) {
            // The stand-in of the send: the check runs as it does on a send, against the record
            // the model holds for the place (a controller that answers as the model last saw it).
            if (check(now.block(place).controllerInfo, now.block(place).properties))
                sent = m_configure(nController, nRaidVolumes, raidVolumes, nExtraVolumes, second, mode);
            else
                refused = true;
        } else {
            sent = api.ConfigureRaid(nController, nRaidVolumes, raidVolumes, nExtraVolumes, second, mode, check,
                                     &refused);
            // The controller itself refused what the model still showed: the model takes what the
            // controller holds before the page shows it again.
            if (refused)
                api.BringModelToBoard(nController, boardAnswered);
        }
    }
    WipeBytes(raidVolumes, sizeof(raidVolumes));
    WipeBytes(extraVolumes, sizeof(extraVolumes));
    hold.release();
    if (configuring && !sent)
        api.SetConfiguring(false);
    if (refused) {
        m_refusal = m_basis ? m_basis->RefusalText(api.CopyControllersNow()) : ControllersChangedText();
        RequestOutcome outcome;
        outcome.kind = RequestOutcome::Kind::Refused;
        outcome.refusal = m_refusal;
        outcome.result = nConfigureType;
        if (m_basis)
            outcome.board = m_basis->BoardNameNow(api.CopyControllersNow());
        m_basis.reset();
        emit Finished(outcome);
        return;
    }
    // Handed over before it is reported, for whoever logs it (SettleResult, or the end through exit()).
    m_sentTo = m_basis ? std::optional<RequestBasis>(m_basis->NamingOnly()) : std::nullopt;
    m_basis.reset();
    platform::HandOverRequestResult(BoardResultLine(sent), !sent);
    m_sent = sent;
    m_unlogged = std::move(unlogged);
    RequestOutcome outcome;
    outcome.kind = sent ? RequestOutcome::Kind::Sent : RequestOutcome::Kind::Failed;
    outcome.result = nConfigureType;
    if (m_sentTo)
        outcome.board = m_sentTo->BoardNameNow(api.CopyControllersNow());
    emit Finished(outcome);
}
