// The emulator's command handlers: one per (class, sub), kept in a table and grouped by theme in
// source files of their own. A theme has one registration function, listed once in
// RegisterAllHandlers (handlers_all.cpp).
//
// Handlers run with the emulator's mutex held: they use the references of their context and
// never call the Emulator's public methods.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/scenario.h"
#include "transport/protocol_constants.h"

namespace sim {

// One request being carried out.
struct CommandContext {
    Scenario& scenario;
    Controller& controller;
    int controllerIndex;
    int hostDrive;                 // the drive number the request came through
    uint8_t commandClass;
    uint8_t commandSub;
    const uint8_t* request;        // the descrambled request sector, 512 bytes
    uint8_t* answer;               // the answer sector, 512 bytes: header filled in, data zero
    uint64_t nowMs;                // platform::MonotonicMs() when the request arrived
    nlohmann::json& runtime;       // per-controller scratch that is not saved (busy timers, ...)
    uint8_t status = protocol::kStatusDone;  // non-zero fails the command
    bool changed = false;          // persistent state changed: the emulator saves its state

    [[nodiscard]] uint8_t RequestByte(uint32_t offset) const { return offset < 512 ? request[offset] : 0; }
    [[nodiscard]] uint16_t RequestU16(uint32_t offset) const;
    [[nodiscard]] uint32_t RequestU32(uint32_t offset) const;
    // The answer data area: from offset 16 for (2,1), (2,3), (2,6), (4,1), else from 12.
    [[nodiscard]] uint8_t* AnswerData() const;
    [[nodiscard]] uint32_t AnswerDataSize() const;
    void Fail(uint8_t code = protocol::kStatusFailed) { status = code; }
    void MarkChanged() { changed = true; }
};
using CommandHandler = std::function<void(CommandContext&)>;

// Time-driven work (rebuild progress, flash busy, delayed reconfiguration): every ticker runs
// with the mutex held before each host I/O, so emulator time follows platform::MonotonicMs()
// (and thus an installed VirtualTime).
struct TickContext {
    Scenario& scenario;
    uint64_t nowMs;
    std::vector<nlohmann::json>& runtime;  // per-controller scratch, index = controller
    bool changed = false;
    void MarkChanged() { changed = true; }
};
using Ticker = std::function<void(TickContext&)>;

class HandlerTable {
public:
    // Replaces an existing handler of the same command.
    void Register(uint8_t commandClass, uint8_t commandSub, CommandHandler handler);
    [[nodiscard]] const CommandHandler* Find(uint8_t commandClass, uint8_t commandSub) const;
    void AddTicker(Ticker ticker);
    [[nodiscard]] const std::vector<Ticker>& Tickers() const { return tickers_; }

private:
    std::map<uint16_t, CommandHandler> handlers_;
    std::vector<Ticker> tickers_;
};

// Themes. Each is defined in its own file.
void RegisterChannelHandlers(HandlerTable& table);  // (1,1) status, (1,2) set id, (1,3) acknowledge
void RegisterControllerInfoHandlers(HandlerTable& table);  // (2,1), (2,2), (3,2), (2,3), (3,6), rebuilds
void RegisterFlashHandlers(HandlerTable& table);       // (4,1) SPI flash, (1,4) chip registers
void RegisterSignalHandlers(HandlerTable& table);      // (1,6) buzzer, (2,6) locate LEDs
void RegisterRaidConfigHandlers(HandlerTable& table);  // (3,4) RAID configuration, (2,4) volume name
void RegisterAllHandlers(HandlerTable& table);      // every theme

}  // namespace sim
