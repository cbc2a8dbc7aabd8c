// The numbers the manager gives the controllers of an emulator's scenario when it starts: its own
// discovery runs over a copy of the scenario in memory, so the state folder and a running
// manager are not touched.
#pragma once

#include <vector>

#include "sim/scenario.h"

namespace krcsim {

// For each controller of the scenario (by its index there), the number the manager shows it by
// when it starts on this scenario (1 for the first it finds), or 0 when the manager finds no
// drive of it that answers.
[[nodiscard]] std::vector<int> ManagerControllerNumbers(const sim::Scenario& scenario);

}  // namespace krcsim
