// A copy of the controllers as the model's snapshot lists them at one moment: what every check of
// a request is made against, taken by whoever checks (CVXRaidAPI::CopyControllersNow under the
// snapshot's lock), never read from the model by the checks themselves.
#pragma once

#include <vector>

#include "model/VXRaidBlock.h"
#include "transport/board_identity.h"

class ControllersNow {
public:
    ControllersNow() = default;
    // The first `count` (clamped to 0..4) of `blocks`.
    ControllersNow(const CONTROLLER_BLOCK* blocks, int count);
    ControllersNow(const ControllersNow& other) = default;
    ControllersNow& operator=(const ControllersNow& other);
    // The copies hold the controllers' and volumes' password fields.
    ~ControllersNow();

    [[nodiscard]] int count() const { return static_cast<int>(m_blocks.size()); }
    [[nodiscard]] const CONTROLLER_BLOCK& block(int c) const { return m_blocks[static_cast<size_t>(c)]; }
    [[nodiscard]] const BoardIdentity* identities() const { return m_identities.data(); }

private:
    void Wipe();

    std::vector<CONTROLLER_BLOCK> m_blocks;
    std::vector<BoardIdentity> m_identities;
};
