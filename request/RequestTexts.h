// The names and sentences with which results and refusals of requests tell their board.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Zeroes `size` bytes so that the compiler keeps the stores (password copies after their use).
void WipeBytes(void* bytes, std::size_t size);

// The controller byte of a selection key that names no board: the board the user had chosen is
// gone, and nothing is chosen until the user chooses a board again.
inline constexpr unsigned char kNoBoard = 127;

// What a page answers a request with, and its table shows, while the board the user had chosen is
// gone.
QString BoardGoneText();
// The same for a page's one-line caption, short enough for the narrowest of them.
QString BoardGoneCaption();

// The one sentence a page shows when it sent nothing because the controllers are no longer what
// its request was made of: they changed since the page was shown, whether before its question,
// while it was open or while the request waited for the device.
QString ControllersChangedText();

// The name of a board in results and refusals, in the user's language: "controller <n> (serial
// <s>, model <m>)", `place` an index, `product` the properties' product text (32 bytes).
QString BoardName(int place, uint32_t serial, const char* product);
// The line under a question or a result that names the request's board: "On <board>.", `board`
// as BoardName or GoneBoardName give it (RequestBasis::BoardNameNow); empty for an empty name.
QString OnBoardLine(const QString& board);
// The name of a board that is no longer listed, so that has no number now:
// "the controller of serial <s>, model <m>, no longer present".
QString GoneBoardName(uint32_t serial, const char* product);

// The refusal of a request whose board is no longer listed (no board shows its disks or volumes).
QString RequestBoardGoneText(uint32_t serial, const char* product);
// The sentence for two boards that report one serial number and product with nothing else to
// tell them apart (indexes `first` and `second`): nothing is sent to either, and what to do.
QString UntoldBoardsText(int first, int second, uint32_t serial, const char* product);
// The notice, once the controllers were found, of two such boards: nothing is sent to either, and
// what to do.
QString UntoldBoardsNotice(int first, int second, uint32_t serial, const char* product);
// The refusal of a request that two boards now differing may both have been made for (what the
// request was made of does not tell which): nothing was sent to either.
QString BoardNotKnownText(int first, int second, uint32_t serial, const char* product);
// The refusal of a request whose board's record, read at the send, showed nothing that tells the
// board (index `place`) from another: nothing was sent.
QString UntellingRecordText(int place, uint32_t serial, const char* product);
