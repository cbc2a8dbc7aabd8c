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
#include "tools/krcsim/manager_numbers.h"

namespace {

// This text is also data: UsageOf() cuts single entries out of it. A command must start after
// exactly two spaces and be followed by a space, and a continued description must be indented at
// least to the description column, or the short help for that command loses lines or falls back to
// the whole text.
const char* const kUsage = R"(usage: krcsim [--state DIR] COMMAND [ARGUMENTS]

DIR defaults to $QUILLON_SIM_STATE. C is a controller index (from 0, in the state's order), P a
port (0-4), V a volume slot (0-4).

  show                             the controllers (serial, and the number the manager gives each
                                   at its start), disks, volumes and host drives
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

// Base 0 lets strtol take decimal, 0x hexadecimal and leading-zero octal, so "0x10" is 16 and
// "010" is 8. The whole text must be consumed and the value must lie in low..high, both ends
// included. On failure `*out` keeps its old value, which callers use for defaults.
bool ParseInt(const std::string& text, long low, long high, int* out)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    // The empty text needs its own test: strtol stops at its terminating zero, so the `*end` test
    // alone would accept it as 0.
    if (text.empty() || end == nullptr || *end != '\0' || value < low || value > high)
        return false;
    *out = static_cast<int>(value);
    return true;
}

// Returns 2, the exit code for a wrong command line; a well-formed command that fails while
// running ends with 1. An empty `why` prints the usage alone.
int Usage(const std::string& why)
{
    if (!why.empty())
        std::cerr << "krcsim: " << why << "\n";
    std::cerr << kUsage;
    return 2;
}

// The usage line of one command ("  pull C P   pull the disk out of port P"), or the whole usage.
std::string UsageOf(const std::string& command)
{
    // Reads the usage line by line until the entry of the command is found, then keeps taking
    // continuation lines and stops at the first other line. For "hold" that gives three lines, for
    // "pull" one.
    std::istringstream lines(kUsage);
    std::string line;
    std::string found;
    while (std::getline(lines, line)) {
        if (!found.empty()) {
            // A continued description is indented past the command column.
            if (line.rfind("                                   ", 0) == 0)
                found += line + "\n";
            else
                break;
        } else if (line.rfind("  " + command + " ", 0) == 0) {
            // The match is anchored at the line start and includes the space after the name, so
            // "rebuild" does not pick up "finish-rebuild", nor would a shortened name match a
            // longer one.
            found = line + "\n";
        }
    }
    return found.empty() ? std::string(kUsage) : "usage: krcsim [--state DIR]\n" + found;
}

// A command whose arguments are wrong: which one and what it may be, then the command's usage.
int BadArguments(const std::string& command, const std::string& why)
{
    // Unlike Usage(), this shows only the entry of the command in question, so the reason is not
    // lost above a screenful of help. The exit code is the same 2.
    std::cerr << "krcsim: " << command << ": " << (why.empty() ? "bad arguments" : why) << "\n" << UsageOf(command);
    return 2;
}

// A controller the state does not have, with the controllers it has.
std::string ControllerOutside(int controller, size_t count)
{
    // Zero controllers are worded apart because `count - 1` is unsigned and would wrap to a huge
    // number. With two controllers, index 5 reads "controller 5 is outside 0..1, the controllers
    // of the state".
    return "controller " + std::to_string(controller) + " is outside " +
           (count == 0 ? std::string("the state, which has no controller")
                       : "0.." + std::to_string(count - 1) + ", the controllers of the state");
}

// The arguments of one command; the first that is wrong leaves its reason in `why`.
struct Arguments {
    // Only a reference to the words is kept, so the vector must outlive this object and must not
    // be changed while it is in use.
    explicit Arguments(const std::vector<std::string>& all) : args(all) {}

    // The command and its arguments are `low` to `high` words.
    bool Count(size_t low, size_t high)
    {
        // Once a reason is set, later checks fail without touching it. That lets callers chain
        // checks with && and still report the first mistake.
        if (!why.empty())
            return false;
        // The command word counts too: "pull 0 1" is three words, hence Count(3, 3). When there
        // are too many, `args[high]` is the first surplus word and is the one quoted.
        if (args.size() < low)
            why = "too few arguments";
        else if (args.size() > high)
            why = "too many arguments (\"" + args[high] + "\" and on)";
        return why.empty();
    }

    // Argument `i`, named `name`, a number from `low` to `high`.
    bool Number(size_t i, const std::string& name, long low, long high, int* out)
    {
        if (!why.empty())
            return false;
        // Makes Number() usable for an index past the end: it reports the argument by name instead
        // of reading outside the vector.
        if (i >= args.size()) {
            why = name + " is missing";
            return false;
        }
        if (ParseInt(args[i], low, high, out))
            return true;
        // ParseInt() does not say why it refused, so the text is parsed once more to tell a number
        // out of range from no number at all. For a port, 7 gives "port 7 is outside 0..4" and x
        // gives "port "x" is not a number in 0..4".
        char* end = nullptr;
        const std::string& text = args[i];
        (void)std::strtol(text.c_str(), &end, 0);
        const bool isNumber = !text.empty() && end != nullptr && *end == '\0';
        why = name + " " + (isNumber ? text : "\"" + text + "\"") + " is " + (isNumber ? "outside " : "not a number in ")
              + std::to_string(low) + ".." + std::to_string(high);
        // The name is compared exactly, so the hint is added for "port" but not for "port FROM" or
        // "port TO".
        if (name == "port")
            why += ", the ports of a controller";
        return false;
    }

    const std::vector<std::string>& args;
    // Empty as long as every check so far has passed.
    std::string why;
};

// Writes a firmware image for controller C of the state folder's scenario (the demo scenario
// when there is no folder or it holds none yet).
int FirmwareImageCommand(const std::string& folder, const std::vector<std::string>& args)
{
    const std::string command = args[0];
    Arguments parsed(args);
    int controller = 0;
    // The file is the last word in both forms, so the controller is parsed only when there are
    // three words; with two, it stays 0.
    if (!parsed.Count(2, 3) || (args.size() == 3 && !parsed.Number(1, "controller", 0, 0x7FFFFFFF, &controller)))
        return BadArguments(command, parsed.why);
    const std::string& path = args.back();
    sim::Scenario scenario = sim::DefaultDemoScenario();
    std::string error;
    std::error_code ec;
    // The demo scenario set above stays in place unless scenario.json exists. The error_code
    // overload keeps exists() from throwing, and an error there counts as no file. A file that
    // exists but does not load is a failure, not a reason to use the demo.
    if (!folder.empty() && std::filesystem::exists(folder + "/scenario.json", ec) &&
        !sim::LoadStateFolder(folder, scenario, &error)) {
        std::cerr << "krcsim: " << error << "\n";
        return 1;
    }
    // Number() has already refused negative values, so the cast to size_t cannot turn one into a
    // large index. This check also covers the indexing in the success message below.
    if (static_cast<size_t>(controller) >= scenario.controllers.size())
        return BadArguments(command, ControllerOutside(controller, scenario.controllers.size()));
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
    // The environment gives the default folder, and a --state option read afterwards replaces it.
    if (const char* env = std::getenv(sim::kSimStateEnvironmentVariable))
        folder = env;
    // The option is recognised only as the first word. It is removed together with its value, so
    // from here on `args[0]` is the command and the argument indexes are the same with or without
    // it.
    if (!args.empty() && args[0] == "--state") {
        if (args.size() < 2)
            return Usage("--state names no folder");
        folder = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    // Requested help goes to standard output with exit code 0, while help after a mistake goes to
    // standard error with 2.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.empty())
        return Usage("no command");
    // Handled before the folder check because this command can work without a state folder.
    if (args[0] == "firmware-image")
        return FirmwareImageCommand(folder, args);
    if (folder.empty())
        return Usage("no state folder (--state DIR or QUILLON_SIM_STATE)");

    const std::string command = args[0];
    Arguments parsed(args);
    // Controllers are checked against the state's own when the change is made.
    constexpr long kAnyController = 0x7FFFFFFF;
    constexpr long kLastPort = sim::kPortsPerController - 1;
    constexpr long kLastSlot = sim::kVolumeSlots - 1;
    // These hold the parsed numbers and are copied into the change by its [=] capture, so they
    // must be set before the lambda is created. `c` starts at 0, which is the controller used when
    // an optional one is left out.
    int c = 0;
    int a = 0;
    int b = 0;
    int d = 0;
    std::string error;

    // Only reads the state, so it finishes here and does not go through ChangeStateFolder().
    if (command == "show") {
        if (!parsed.Count(1, 1))
            return BadArguments(command, parsed.why);
        sim::Scenario scenario;
        if (!sim::LoadStateFolder(folder, scenario, &error)) {
            std::cerr << "krcsim: " << error << "\n";
            return 1;
        }
        std::cout << sim::DescribeScenario(scenario, krcsim::ManagerControllerNumbers(scenario));
        return 0;
    }

    // Each branch below only parses and stores what is to be done. A change still empty after the
    // branches means the arguments were refused and `parsed.why` holds the reason.
    sim::Change change;
    if (command == "pull") {
        if (parsed.Count(3, 3) && parsed.Number(1, "controller", 0, kAnyController, &c)
            && parsed.Number(2, "port", 0, kLastPort, &a))
            change = [=](sim::Scenario& s, std::string* e) { return sim::PullDisk(s, c, a, e); };
    } else if (command == "insert") {
        // Three words reuse the pulled disk and six describe a new one. Four or five pass Count()
        // but are a half-given description, so they are excluded here and get their reason in the
        // else branch.
        if (parsed.Count(3, 6) && args.size() != 4 && args.size() != 5
            && parsed.Number(1, "controller", 0, kAnyController, &c) && parsed.Number(2, "port", 0, kLastPort, &a)) {
            if (args.size() == 6) {
                sim::Disk disk;
                // Longer texts are cut without a message, the model to 40 characters and the
                // serial to 20.
                disk.model = args[3].substr(0, 40);
                disk.serial = args[4].substr(0, 20);
                disk.firmware = "SIM1.00";
                int units = 0;
                if (!parsed.Number(5, "UNITS (32 MB units)", 33, 0x7FFFFFFF, &units))
                    return BadArguments(command, parsed.why);
                disk.capacityUnits = static_cast<uint32_t>(units);
                // The lambda holds its own copy of `disk`, and `&disk` points to that copy, so it
                // stays valid after this block has ended.
                change = [=](sim::Scenario& s, std::string* e) { return sim::InsertDisk(s, c, a, &disk, e); };
            } else {
                change = [=](sim::Scenario& s, std::string* e) { return sim::InsertDisk(s, c, a, nullptr, e); };
            }
        } else if (parsed.why.empty()) {
            parsed.why = "takes C P, or C P MODEL SERIAL UNITS";
        }
    } else if (command == "move") {
        if (parsed.Count(4, 4) && parsed.Number(1, "controller", 0, kAnyController, &c)
            && parsed.Number(2, "port FROM", 0, kLastPort, &a) && parsed.Number(3, "port TO", 0, kLastPort, &b))
            change = [=](sim::Scenario& s, std::string* e) { return sim::MoveDisk(s, c, a, b, e); };
    } else if (command == "degrade") {
        // Stands for "no member given". It cannot be typed, since Number() accepts only 0 and up,
        // so it reaches DegradeVolume() only when the argument is absent.
        b = -1;
        if (parsed.Count(3, 4) && parsed.Number(1, "controller", 0, kAnyController, &c)
            && parsed.Number(2, "volume slot", 0, kLastSlot, &a)
            && (args.size() == 3 || parsed.Number(3, "MEMBER", 0, sim::kPortsPerController - 1, &b)))
            change = [=](sim::Scenario& s, std::string* e) { return sim::DegradeVolume(s, c, a, b, e); };
    } else if (command == "rebuild" || command == "finish-rebuild" || command == "takeover" || command == "delete") {
        if (parsed.Count(3, 3) && parsed.Number(1, "controller", 0, kAnyController, &c)
            && parsed.Number(2, "volume slot", 0, kLastSlot, &a)) {
            if (command == "rebuild")
                change = [=](sim::Scenario& s, std::string* e) { return sim::StartRebuild(s, c, a, e); };
            else if (command == "finish-rebuild")
                change = [=](sim::Scenario& s, std::string* e) { return sim::FinishRebuild(s, c, a, e); };
            else if (command == "takeover")
                change = [=](sim::Scenario& s, std::string* e) { return sim::TakeOverSpare(s, c, a, e); };
            else
                change = [=](sim::Scenario& s, std::string* e) { return sim::DeleteVolume(s, c, a, e); };
        }
    } else if (command == "errors") {
        if (parsed.Count(4, 4) && parsed.Number(1, "controller", 0, kAnyController, &c)
            && parsed.Number(2, "port", 0, kLastPort, &a) && parsed.Number(3, "BITS", 0, 0x3FFF, &b))
            change = [=](sim::Scenario& s, std::string* e) {
                // The cast loses nothing because BITS was limited to 0x3FFF, which fits in 16
                // bits.
                return sim::SetDiskErrors(s, c, a, static_cast<uint16_t>(b), e);
            };
    } else if (command == "create") {
        if (parsed.Count(4, 4) && parsed.Number(1, "controller", 0, kAnyController, &c)
            && parsed.Number(2, "LEVEL", 0, 5, &a)) {
            sim::VolumeSpec wanted;
            wanted.level = static_cast<uint8_t>(a);
            std::stringstream list(args[3]);
            std::string item;
            // "0,1,2" gives ports 0, 1 and 2. An empty item, as in "0,,1", is refused by
            // ParseInt(), while a comma at the very end adds no item. Repeated ports and an empty
            // list are not caught here and go on to CreateVolume().
            while (std::getline(list, item, ',')) {
                int port = 0;
                if (!ParseInt(item, 0, kLastPort, &port))
                    return BadArguments(command, "port \"" + item + "\" of P,P,... is outside 0.." +
                                                     std::to_string(kLastPort));
                wanted.ports.push_back(port);
            }
            change = [=](sim::Scenario& s, std::string* e) { return sim::CreateVolume(s, c, wanted, nullptr, e); };
        }
    } else if (command == "settings") {
        if (parsed.Count(5, 5) && parsed.Number(1, "controller", 0, kAnyController, &c)
            && parsed.Number(2, "volume slot", 0, kLastSlot, &a) && parsed.Number(3, "PRIORITY", 0, 5, &b)
            && parsed.Number(4, "STANDBY", 0, 0xFFFF, &d))
            change = [=](sim::Scenario& s, std::string* e) { return sim::SetVolumeSettings(s, c, a, b, d, e); };
    } else if (command == "alarm") {
        // The controller is optional: a first argument that is a number is one.
        const bool named = args.size() > 1 && ParseInt(args[1], 0, 0x7FFFFFFF, &c);
        // "alarm 1 fan" has its kind at index 2 and must be three words; "alarm fan" has it at
        // index 1 and must be two, with `c` still 0.
        const size_t kindAt = named ? 2 : 1;
        if (named && !parsed.Number(1, "controller", 0, kAnyController, &c))
            return BadArguments(command, parsed.why);
        if (!parsed.Count(kindAt + 1, kindAt + 1))
            return BadArguments(command, parsed.why);
        const std::string& kind = args[kindAt];
        sim::Alarm alarm;
        if (kind == "fan")
            alarm = sim::Alarm::Fan;
        else if (kind == "voltage")
            alarm = sim::Alarm::Voltage;
        else if (kind == "temperature")
            alarm = sim::Alarm::Temperature;
        else
            return BadArguments(command, "\"" + kind + "\" is none of fan, voltage, temperature");
        change = [=](sim::Scenario& s, std::string* e) { return sim::RaiseAlarm(s, c, alarm, e); };
    } else if (command == "clear-alarm") {
        if (parsed.Count(1, 2) && (args.size() == 1 || parsed.Number(1, "controller", 0, kAnyController, &c)))
            change = [=](sim::Scenario& s, std::string* e) { return sim::ClearAlarms(s, c, e); };
    } else if (command == "hold") {
        if (parsed.Count(3, 4) && parsed.Number(1, "host drive", 0, sim::kHostDriveSlots - 1, &d)) {
            if (args.size() == 4 && args[3] != "whole") {
                parsed.why = "\"" + args[3] + "\" is not \"whole\"";
            } else {
                // USE is passed on as typed; which words are valid is left to SetDriveUse(), whose
                // refusal comes back through `error`.
                const std::string use = args[2];
                const bool whole = args.size() == 4;
                change = [=](sim::Scenario& s, std::string* e) { return sim::SetDriveUse(s, d, use, whole, e); };
            }
        }
    } else {
        return Usage("unknown command: " + command);
    }
    if (!change)
        return BadArguments(command, parsed.why);
    // Every command but "hold" names a controller (alarm and clear-alarm 0 when none is given);
    // whether the state has it is known only under the folder's lock, where the change is made.
    bool outside = false;
    const bool namesController = command != "hold";
    // `change` is captured by value, the rest by reference so that `outside` can be read after the
    // call. Returning false with a text in `*e` reports the failure to ChangeStateFolder().
    const sim::Change checked = [&, change](sim::Scenario& s, std::string* e) {
        if (namesController && static_cast<size_t>(c) >= s.controllers.size()) {
            outside = true;
            if (e != nullptr)
                *e = ControllerOutside(c, s.controllers.size());
            return false;
        }
        return change(s, e);
    };
    if (!sim::ChangeStateFolder(folder, checked, &error)) {
        // A controller the state lacks is a mistake in the arguments, so it gets the command's
        // usage and code 2. Other failures, such as a change the simulator refuses, print only
        // their reason and return 1.
        if (outside)
            return BadArguments(command, error);
        std::cerr << "krcsim: " << command << ": " << error << "\n";
        return 1;
    }
    return 0;
}
