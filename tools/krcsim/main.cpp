// krcsim: drives the controller emulator of a running manager (or a test) through its state
// folder, so a demo can show disks coming and going, volumes degrading and rebuilding, disk
// errors, setting changes and hardware-monitor alarms, and writes firmware images that its
// controllers flash.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/firmware_image.h"
#include "sim/state_changes.h"
#include "sim/sim_drive_provider.h"

namespace {

const char* const kUsage = R"(usage: krcsim [--state DIR] COMMAND [ARGUMENTS]

DIR defaults to $QUILLON_SIM_STATE. C is a controller index, P a port (0-4), V a volume slot (0-4).

  show                             the controllers, disks, volumes and host drives
  pull C P                         pull the disk out of port P
  insert C P [MODEL SERIAL UNITS]  put a disk into port P (without a model: the one pulled from it)
  move C FROM TO                   move a disk to another port
  degrade C V [MEMBER]             a member of volume V fails (default: its last present member)
  rebuild C V                      replace the failed member of a Degraded volume and rebuild
  finish-rebuild C V               complete a rebuild at once
  takeover C V                     the volume's spare takes the missing member's place now
  errors C P BITS                  set the disk error bits of port P (0 clears)
  create C LEVEL P,P,...           create a volume (level 0 RAID 0, 1 RAID 1, 2 LARGE, 3, 4 CLONE, 5)
  delete C V                       delete volume V
  settings C V PRIORITY STANDBY    set rebuild priority (0-5) and stand-by timer of volume V
  alarm [C] fan|voltage|temperature raise a hardware-monitor alarm
  clear-alarm [C]                  clear every alarm of controller C
  hold D USE [whole]               the running system holds host drive D (0-15): USE mounted, raid,
                                   lvm, dm, loop, bcache, swap or busy, of a partition (of the whole
                                   disk with "whole"); USE none releases it
  firmware-image [C] FILE          write a firmware image that controller C (default 0) flashes
                                   (the demo scenario's controller without a state folder)
)";

bool ParseInt(const std::string& text, long low, long high, int* out)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || end == nullptr || *end != '\0' || value < low || value > high)
        return false;
    *out = static_cast<int>(value);
    return true;
}

int Usage(const std::string& why)
{
    if (!why.empty())
        std::cerr << "krcsim: " << why << "\n";
    std::cerr << kUsage;
    return 2;
}

// Writes a firmware image for controller C of the state folder's scenario (the demo scenario
// when there is no folder or it holds none yet).
int FirmwareImageCommand(const std::string& folder, const std::vector<std::string>& args)
{
    int controller = 0;
    size_t fileAt = 1;
    if (args.size() == 3) {
        if (!ParseInt(args[1], 0, 3, &controller))
            return Usage("C must be 0 to 3");
        fileAt = 2;
    } else if (args.size() != 2) {
        return Usage("firmware-image takes [C] FILE");
    }
    const std::string& path = args[fileAt];
    sim::Scenario scenario = sim::DefaultDemoScenario();
    std::string error;
    std::error_code ec;
    if (!folder.empty() && std::filesystem::exists(folder + "/scenario.json", ec) &&
        !sim::LoadStateFolder(folder, scenario, &error)) {
        std::cerr << "krcsim: " << error << "\n";
        return 1;
    }
    if (!sim::WriteFirmwareImageFile(scenario, controller, path, sim::kDemoFirmwareImageBytes, &error)) {
        std::cerr << "krcsim: " << error << "\n";
        return 1;
    }
    std::cout << path << ": a firmware image of " << sim::kDemoFirmwareImageBytes << " bytes for controller "
              << controller << " (" << scenario.controllers[static_cast<size_t>(controller)].product << ")\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string folder;
    if (const char* env = std::getenv(sim::kSimStateEnvironmentVariable))
        folder = env;
    if (args.size() >= 2 && args[0] == "--state") {
        folder = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h")
        return Usage(args.empty() ? "no command" : "");
    if (args[0] == "firmware-image")
        return FirmwareImageCommand(folder, args);
    if (folder.empty())
        return Usage("no state folder (--state DIR or QUILLON_SIM_STATE)");

    const std::string command = args[0];
    auto number = [&](size_t i, long low, long high, int* out) {
        return i < args.size() && ParseInt(args[i], low, high, out);
    };
    int c = 0;
    int a = 0;
    int b = 0;
    int d = 0;
    std::string error;

    if (command == "show") {
        sim::Scenario scenario;
        if (!sim::LoadStateFolder(folder, scenario, &error)) {
            std::cerr << "krcsim: " << error << "\n";
            return 1;
        }
        std::cout << sim::DescribeScenario(scenario);
        return 0;
    }

    sim::Change change;
    if (command == "pull" && number(1, 0, 3, &c) && number(2, 0, 4, &a)) {
        change = [=](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, c, a, e); };
    } else if (command == "insert" && number(1, 0, 3, &c) && number(2, 0, 4, &a)) {
        if (args.size() == 6) {
            sim::Disk disk;
            disk.model = args[3].substr(0, 40);
            disk.serial = args[4].substr(0, 20);
            disk.firmware = "SIM1.00";
            int units = 0;
            if (!number(5, 33, 0x7FFFFFFF, &units))
                return Usage("UNITS must be a number of 32 MB units above 32");
            disk.capacityUnits = static_cast<uint32_t>(units);
            change = [=](sim::Scenario& s, std::string* e) { return sim::InsertDisk(s, c, a, &disk, e); };
        } else if (args.size() == 3) {
            change = [=](sim::Scenario& s, std::string* e) { return sim::InsertDisk(s, c, a, nullptr, e); };
        }
    } else if (command == "move" && number(1, 0, 3, &c) && number(2, 0, 4, &a) && number(3, 0, 4, &b)) {
        change = [=](sim::Scenario& s, std::string* e) { return sim::MoveDisk(s, c, a, b, e); };
    } else if (command == "degrade" && number(1, 0, 3, &c) && number(2, 0, 4, &a)) {
        b = -1;
        if (args.size() > 3 && !number(3, 0, 4, &b))
            return Usage("MEMBER must be 0 to 4");
        change = [=](sim::Scenario& s, std::string* e) { return sim::DegradeVolume(s, c, a, b, e); };
    } else if (command == "rebuild" && number(1, 0, 3, &c) && number(2, 0, 4, &a)) {
        change = [=](sim::Scenario& s, std::string* e) { return sim::StartRebuild(s, c, a, e); };
    } else if (command == "finish-rebuild" && number(1, 0, 3, &c) && number(2, 0, 4, &a)) {
        change = [=](sim::Scenario& s, std::string* e) { return sim::FinishRebuild(s, c, a, e); };
    } else if (command == "takeover" && number(1, 0, 3, &c) && number(2, 0, 4, &a)) {
        change = [=](sim::Scenario& s, std::string* e) { return sim::TakeOverSpare(s, c, a, e); };
    } else if (command == "errors" && number(1, 0, 3, &c) && number(2, 0, 4, &a) && number(3, 0, 0x3FFF, &b)) {
        change = [=](sim::Scenario& s, std::string* e) {
            return sim::SetDiskErrors(s, c, a, static_cast<uint16_t>(b), e);
        };
    } else if (command == "create" && number(1, 0, 3, &c) && number(2, 0, 5, &a) && args.size() == 4) {
        sim::VolumeSpec wanted;
        wanted.level = static_cast<uint8_t>(a);
        std::stringstream list(args[3]);
        std::string item;
        while (std::getline(list, item, ',')) {
            int port = 0;
            if (!ParseInt(item, 0, 4, &port))
                return Usage("ports must be 0 to 4, separated by commas");
            wanted.ports.push_back(port);
        }
        change = [=](sim::Scenario& s, std::string* e) { return sim::CreateVolume(s, c, wanted, nullptr, e); };
    } else if (command == "delete" && number(1, 0, 3, &c) && number(2, 0, 4, &a)) {
        change = [=](sim::Scenario& s, std::string* e) { return sim::DeleteVolume(s, c, a, e); };
    } else if (command == "settings" && number(1, 0, 3, &c) && number(2, 0, 4, &a) && number(3, 0, 5, &b)
               && number(4, 0, 0xFFFF, &d)) {
        change = [=](sim::Scenario& s, std::string* e) { return sim::SetVolumeSettings(s, c, a, b, d, e); };
    } else if (command == "alarm") {
        size_t kindAt = 1;
        if (number(1, 0, 3, &c))
            kindAt = 2;
        const std::string kind = kindAt < args.size() ? args[kindAt] : "";
        sim::Alarm alarm;
        if (kind == "fan")
            alarm = sim::Alarm::Fan;
        else if (kind == "voltage")
            alarm = sim::Alarm::Voltage;
        else if (kind == "temperature")
            alarm = sim::Alarm::Temperature;
        else
            return Usage("alarm takes fan, voltage or temperature");
        change = [=](sim::Scenario& s, std::string* e) { return sim::RaiseAlarm(s, c, alarm, e); };
    } else if (command == "clear-alarm") {
        if (args.size() > 1 && !number(1, 0, 3, &c))
            return Usage("C must be 0 to 3");
        change = [=](sim::Scenario& s, std::string* e) { return sim::ClearAlarms(s, c, e); };
    } else if (command == "hold" && number(1, 0, 15, &d) && (args.size() == 3 || (args.size() == 4 && args[3] == "whole"))) {
        const std::string use = args[2];
        const bool whole = args.size() == 4;
        change = [=](sim::Scenario& s, std::string* e) { return sim::SetDriveUse(s, d, use, whole, e); };
    }
    if (!change)
        return Usage("unknown command or bad arguments: " + command);
    if (!sim::ChangeStateFolder(folder, change, &error)) {
        std::cerr << "krcsim: " << error << "\n";
        return 1;
    }
    return 0;
}
