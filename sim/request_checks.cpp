#include "sim/request_checks.h"

#include <cstdio>

#include "sim/wire_layout.h"

namespace sim {
namespace {

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%02X", value);
    return text;
}

// "byte 13 (pass-through argument) is 0x05, not 0x02"
std::string Wrong(uint32_t offset, const char* what, unsigned got, unsigned want)
{
    return "byte " + std::to_string(offset) + " (" + what + ") is " + Hex(got) + ", not " + Hex(want);
}

// The first non-zero byte of [from, to), as a reason; empty when all are zero.
std::string NonZero(const uint8_t* s, uint32_t from, uint32_t to, const char* what)
{
    for (uint32_t k = from; k < to; ++k)
        if (s[k] != 0)
            return Wrong(k, what, s[k], 0);
    return {};
}

// Fixed bytes of the flash block at request offset 16, by its opcode (block byte 2).
std::string FlashBlock(const uint8_t* s)
{
    const uint8_t* b = s + 16;
    struct Form {
        uint8_t opcode;
        uint8_t control0;
        uint8_t control1;
        uint8_t writes;      // block byte 4, and 0x06 at block byte 6 when 1
        bool carriesData;    // length and address at 10..15, data from 16
    };
    static constexpr Form kForms[] = {
        {0x03, 0x33, 0xE9, 0, true},   // read
        {0x05, 0x31, 0x08, 0, false},  // read status register
        {0x02, 0x33, 0xE5, 1, true},   // page program
        {0xC7, 0x31, 0x00, 1, false},  // chip erase
    };
    const Form* form = nullptr;
    for (const Form& f : kForms)
        if (f.opcode == b[2])
            form = &f;
    if (form == nullptr)
        return "byte 18 (flash opcode) " + Hex(b[2]) + " is not read, status, program or erase";
    const uint8_t erase = form->opcode == 0xC7 ? 1 : 0;
    if (s[12] != erase)
        return Wrong(12, "chip-erase argument", s[12], erase);
    if (b[0] != form->control0)
        return Wrong(16, "flash control byte 0", b[0], form->control0);
    if (b[1] != form->control1)
        return Wrong(17, "flash control byte 1", b[1], form->control1);
    if (b[4] != form->writes)
        return Wrong(20, "flash write flag", b[4], form->writes);
    if (b[5] != 0)
        return Wrong(21, "flash block byte 5", b[5], 0);
    const uint8_t enable = form->writes != 0 ? 0x06 : 0x00;
    if (b[6] != enable)
        return Wrong(22, "write-enable opcode", b[6], enable);
    std::string reason = NonZero(s, 23, 26, "flash block bytes 7 to 9");
    if (!reason.empty() || form->carriesData)
        return reason;
    // Status read and erase carry no length, address or data.
    return NonZero(s, 26, 496, "unused flash block byte");
}

// The SMART pass-through of (2,3): port, 2, 0, 0xE0, then the task file with device 0xA0.
std::string PassThrough(const uint8_t* s)
{
    static constexpr uint8_t kArguments[3] = {0x02, 0x00, 0xE0};
    for (uint32_t k = 0; k < 3; ++k)
        if (s[13 + k] != kArguments[k])
            return Wrong(13 + k, "pass-through argument", s[13 + k], kArguments[k]);
    // Task-file register slots are 16 bits wide; the register sits in the low byte.
    for (uint32_t slot = 0; slot < 8; ++slot)
        if (s[16 + 2 * slot + 1] != 0)
            return Wrong(16 + 2 * slot + 1, "high byte of a task-file slot", s[16 + 2 * slot + 1], 0);
    if (s[16 + 12] != 0xA0)
        return Wrong(28, "device register", s[28], 0xA0);
    return {};
}

std::string ConfigList(const uint8_t* s)
{
    if (s[12] > 1)
        return "byte 12 (configuration option) is " + Hex(s[12]) + ", not 0 or 1";
    std::string reason = NonZero(s, 13, 16, "argument byte");
    if (!reason.empty())
        return reason;
    for (int i = 0; i < 20; ++i) {
        const uint32_t at = 16 + static_cast<uint32_t>(i * wire::kListEntryBytes);
        const wire::ListEntry e = wire::ReadListEntry(s + at);
        if (e.reserved != 0)
            return Wrong(at + 3, "reserved byte of a list entry", e.reserved, 0);
    }
    return {};
}

}  // namespace

std::string MalformedRequest(const uint8_t plain[512])
{
    const uint8_t* s = plain;
    const uint8_t cls = s[9];
    const uint8_t sub = s[10];
    if (s[8] != 0)
        return Wrong(8, "reserved", s[8], 0);
    const uint16_t trailer = wire::Get16(s + 506);
    const uint16_t wantTrailer = cls == 1 && sub == 1 ? 0 : 10;
    if (trailer != wantTrailer)
        return "bytes 506 and 507 (trailer word) are " + std::to_string(trailer) + ", not "
            + std::to_string(wantTrailer);
    const uint16_t command = static_cast<uint16_t>((cls << 8) | sub);
    switch (command) {
    case 0x0101:  // status
    case 0x0103:  // acknowledge
    case 0x0201:  // port table
    case 0x0206:  // locate LEDs
        return NonZero(s, 12, 16, "argument byte");
    case 0x0202:  // port detail
    case 0x0302:  // volume detail
        if (s[16] != s[12])
            return Wrong(16, "repeated index", s[16], s[12]);
        return NonZero(s, 13, 16, "argument byte");
    case 0x0106:  // buzzer off
        if (s[12] != 1)
            return Wrong(12, "buzzer-off argument", s[12], 1);
        return NonZero(s, 13, 16, "argument byte");
    case 0x0104:  // chip register: operation, value, address; then nothing
        return NonZero(s, 16, 506, "data byte");
    case 0x0203:
        return PassThrough(s);
    case 0x0204:  // volume name: port, member kind
        return NonZero(s, 14, 16, "argument byte");
    case 0x0304:
        return ConfigList(s);
    case 0x0401:
        return FlashBlock(s);
    default:
        return {};
    }
}

}  // namespace sim
