// The controller's signalling hardware: the alarm buzzer (1,6) and the locate LEDs (2,6), with
// their state and a log of LED values in the controller's `extra` (sim/operations.h).
#include <algorithm>

#include "sim/handlers.h"
#include "sim/json_fields.h"
#include "sim/operations.h"

namespace sim {
namespace {

using nlohmann::json;

constexpr size_t kLogLimit = 64;
// LED i has its flag at 16 + i and its value at 48 + i.
constexpr uint32_t kLedBlock = 16;       // request offset of the LED block
constexpr uint32_t kLedValues = 32;      // value bytes within the block
constexpr uint8_t kLedSet = 4;

// Silences the buzzer when byte 12 is 1; another value fails before the state is touched. The mute
// count rises even if the buzzer was already silent.
void MuteBuzzerCommand(CommandContext& ctx)
{
    if (ctx.RequestByte(12) != 1) {
        ctx.Fail(protocol::kStatusBadArgument);
        return;
    }
    BuzzerState state = GetBuzzer(ctx.controller);
    state.sounding = false;
    ++state.muteCount;
    SetBuzzer(ctx.controller, state);
    ctx.MarkChanged();
}

void LedCommand(CommandContext& ctx)
{
    LedValues values = GetLeds(ctx.controller);
    bool changed = false;
    for (size_t entry = 0; entry < values.size(); ++entry) {
        // An entry without the set flag keeps its present value, so a request can address single
        // LEDs: entry 2 is read from byte 18 and, if that is 4, takes byte 50.
        if (ctx.RequestByte(static_cast<uint32_t>(kLedBlock + entry)) != kLedSet)
            continue;
        const uint8_t value = ctx.RequestByte(static_cast<uint32_t>(kLedBlock + kLedValues + entry));
        changed = changed || values[entry] != value;
        values[entry] = value;
    }
    // A request that repeats the present values adds no log entry and marks no change, but is
    // still answered below.
    if (changed) {
        SetLeds(ctx.controller, values);
        json& log = ctx.controller.extra["ledLog"];
        // The key is created as null on first use, and anything other than an array is replaced by
        // an empty one.
        if (!log.is_array())
            log = json::array();
        log.push_back(values);
        // The oldest entries go first, so the log holds the latest 64 changes.
        while (log.size() > kLogLimit)
            log.erase(log.begin());
        ctx.MarkChanged();
    }
    uint8_t* out = ctx.AnswerData();  // the LED block of the answer, present values at 32
    std::copy(values.begin(), values.end(), out + kLedValues);
}

// Reads leniently: a value that is no array gives all zeros, a short array leaves the rest at
// zero, surplus elements are ignored, and an element that is no integer counts as zero.
LedValues ToLeds(const json& value)
{
    LedValues leds{};
    if (!value.is_array())
        return leds;
    for (size_t i = 0; i < leds.size() && i < value.size(); ++i)
        if (value[i].is_number_integer())
            leds[i] = static_cast<uint8_t>(value[i].get<int>());
    return leds;
}

}  // namespace

BuzzerState GetBuzzer(const Controller& controller)
{
    BuzzerState state;
    const auto buzzer = controller.extra.find("buzzer");
    if (buzzer == controller.extra.end() || !buzzer->is_object())
        return state;
    state.sounding = BoolField(*buzzer, "sounding", false);
    state.muteCount = static_cast<uint32_t>(IntField(*buzzer, "muteCount", 0));
    return state;
}

void SetBuzzer(Controller& controller, const BuzzerState& state)
{
    controller.extra["buzzer"] = {{"sounding", state.sounding}, {"muteCount", state.muteCount}};
}

LedValues GetLeds(const Controller& controller)
{
    const auto leds = controller.extra.find("leds");
    return leds == controller.extra.end() ? LedValues{} : ToLeds(*leds);
}

void SetLeds(Controller& controller, const LedValues& values) { controller.extra["leds"] = values; }

// Entries come oldest first.
std::vector<LedValues> LedLog(const Controller& controller)
{
    std::vector<LedValues> log;
    const auto entries = controller.extra.find("ledLog");
    if (entries == controller.extra.end() || !entries->is_array())
        return log;
    for (const json& entry : *entries)
        log.push_back(ToLeds(entry));
    return log;
}

void RegisterSignalHandlers(HandlerTable& table)
{
    table.Register(1, 6, MuteBuzzerCommand);
    table.Register(2, 6, LedCommand);
}

}  // namespace sim
