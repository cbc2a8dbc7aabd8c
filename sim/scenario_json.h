// JSON form of the scenario (schema in sim/README.md).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "sim/scenario.h"

namespace sim {

[[nodiscard]] nlohmann::json ScenarioToJson(const Scenario& scenario);
// False with a reason on malformed input; `out` is only written on success.
[[nodiscard]] bool ScenarioFromJson(const nlohmann::json& json, Scenario& out, std::string* error);
[[nodiscard]] bool LoadScenarioFile(const std::string& path, Scenario& out, std::string* error);
// The bytes of a scenario file: what SaveScenarioFile writes.
[[nodiscard]] std::string ScenarioFileText(const Scenario& scenario);
// Atomic: written to a temporary file in the same folder, then renamed over `path`.
[[nodiscard]] bool SaveScenarioFile(const std::string& path, const Scenario& scenario, std::string* error);

}  // namespace sim
