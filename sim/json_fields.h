// Reading optional fields of the emulator's JSON extras without exceptions: a missing field or
// one of another type gives the fallback.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace sim {

inline int64_t IntField(const nlohmann::json& object, const char* key, int64_t fallback)
{
    if (!object.is_object() || !object.contains(key))
        return fallback;
    const nlohmann::json& field = object.at(key);
    return field.is_number_integer() ? field.get<int64_t>() : fallback;
}

inline bool BoolField(const nlohmann::json& object, const char* key, bool fallback)
{
    if (!object.is_object() || !object.contains(key))
        return fallback;
    const nlohmann::json& field = object.at(key);
    return field.is_boolean() ? field.get<bool>() : fallback;
}

}  // namespace sim
