// The real send check of the board the model lists at a place, for the tests that call the
// model's senders themselves (every sender takes a check and writes nothing that fails it): the
// check a worker's run hands its send, made of RequestBasis::OfBoard and the model's copy of the
// controllers now.
#pragma once

#include <optional>

#include "RequestBasis.h"
#include "VXRaidAPI.h"

class ModelBoardCheck {
public:
    explicit ModelBoardCheck(int place, CVXRaidAPI& api = g_VXRaidAPI) : m_now(api.CopyControllersNow())
    {
        if (place >= 0 && place < m_now.count())
            m_basis.emplace(RequestBasis::OfBoard(static_cast<unsigned char>(place), m_now.block(place)));
    }
    ModelBoardCheck(const ModelBoardCheck&) = delete;
    ModelBoardCheck& operator=(const ModelBoardCheck&) = delete;

    // The check (refuses everything when the model lists no board at the place).
    [[nodiscard]] RecordCheck check()
    {
        if (!m_basis)
            return [](const KRC5X_CONTROLLER_INFO&, const CONTROLLER_PROPERTIES&) { return false; };
        return m_basis->SendCheck(m_now, m_answered);
    }
    [[nodiscard]] bool boardAnswered() const { return m_answered; }

private:
    ControllersNow m_now;
    std::optional<RequestBasis> m_basis;
    bool m_answered = false;
};
