/*
 * Builds the translated names and sentences that tell the user which board a request concerns and
 * why nothing was sent. Places come in counted from 0 and are shown counted from 1, and product
 * names pass through ModelText before they are shown. The sentences about two boards share
 * WithUntoldBoards, which translates and fills them. WipeBytes stands apart and clears a buffer.
 */
#include "RequestTexts.h"

#include <QCoreApplication>

#include <cstring>

// Writes through a volatile pointer because a plain memset of a buffer that is not read afterwards
// may be dropped by the optimizer. A size of 0 writes nothing.
void WipeBytes(void* bytes, std::size_t size)
{
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

namespace {

QString ModelText(const char* product)
{
    // The product field may fill all 32 bytes without a terminating zero, so the length is capped
    // there; the pointer itself must not be null. Trimming removes padding spaces around the name.
    return QString::fromLatin1(product, static_cast<int>(strnlen(product, 32))).trimmed();
}

// `text` (a translatable sentence of context RequestBasis) with the boards' numbers, serial
// number and model.
QString WithUntoldBoards(const char* text, int first, int second, uint32_t serial, const char* product)
{
    // All four values go into one arg call, which replaces the markers in a single pass: a model
    // name that happens to contain "%1" is shown as it is. Places 0 and 2 are shown as controllers
    // 1 and 3.
    return QCoreApplication::translate("RequestBasis", text)
        .arg(QString::number(first + 1), QString::number(second + 1), QString::number(serial), ModelText(product));
}

}  // namespace

QString BoardName(int place, uint32_t serial, const char* product)
{
    // The place must be one that is listed: -1 would be shown as controller 0.
    return QCoreApplication::translate("RequestBasis", "controller %1 (serial %2, model %3)")
        .arg(QString::number(place + 1), QString::number(serial), ModelText(product));
}

QString OnBoardLine(const QString& board)
{
    // No board name gives no line at all, rather than a sentence with a gap in it.
    return board.isEmpty() ? QString() : QCoreApplication::translate("RequestBasis", "On %1.").arg(board);
}

QString GoneBoardName(uint32_t serial, const char* product)
{
    // A board that is gone has no place in the list, so it is named by serial number and model
    // alone.
    return QCoreApplication::translate("RequestBasis", "the controller of serial %1, model %2, no longer present")
        .arg(QString::number(serial), ModelText(product));
}

QString RequestBoardGoneText(uint32_t serial, const char* product)
{
    return QCoreApplication::translate("RequestBasis",
                                       "The controller this request was made for (serial number %1, model %2) is no "
                                       "longer present, so nothing was sent.")
        .arg(QString::number(serial), ModelText(product));
}

QString UntoldBoardsText(int first, int second, uint32_t serial, const char* product)
{
    // QT_TRANSLATE_NOOP only marks the literal for extraction; the lookup happens in
    // WithUntoldBoards at each call, so the text follows the translator installed then. The
    // context here must stay the same as the one used there, or the translation is not found.
    return WithUntoldBoards(QT_TRANSLATE_NOOP("RequestBasis",
                                              "Controllers %1 and %2 both report serial number %3 and model %4, "
                                              "and nothing else tells them apart, so nothing was sent to either "
                                              "of them: disconnect one of them, or give one of them another serial "
                                              "number."),
                            first, second, serial, product);
}

QString UntoldBoardsNotice(int first, int second, uint32_t serial, const char* product)
{
    return WithUntoldBoards(QT_TRANSLATE_NOOP("RequestBasis",
                                              "Controllers %1 and %2 both report serial number %3 and model %4, "
                                              "and nothing else tells them apart: no request is sent to either "
                                              "of them. Disconnect one of them, or give one of them another "
                                              "serial number."),
                            first, second, serial, product);
}

QString BoardNotKnownText(int first, int second, uint32_t serial, const char* product)
{
    return WithUntoldBoards(QT_TRANSLATE_NOOP("RequestBasis",
                                              "Controllers %1 and %2 both report serial number %3 and model %4, "
                                              "and what this request was made of does not tell which of them it "
                                              "was made for, so nothing was sent to either of them: please choose "
                                              "the controller again."),
                            first, second, serial, product);
}

QString UntellingRecordText(int place, uint32_t serial, const char* product)
{
    // BoardName returns text that is already translated, and it goes in whole as %1, so
    // translations of this sentence have to read well around that phrase.
    return QCoreApplication::translate("RequestBasis",
                                       "What was read from %1 just before the send shows nothing that tells it "
                                       "from another controller, so nothing was sent: please check the controllers "
                                       "and apply your choice again.")
        .arg(BoardName(place, serial, product));
}

QString BoardGoneText()
{
    return QCoreApplication::translate("RequestBasis",
                                       "The controller that was chosen is no longer present, so nothing is sent: "
                                       "please choose a controller.");
}

QString BoardGoneCaption() { return QCoreApplication::translate("RequestBasis", "No controller chosen"); }

QString ControllersChangedText()
{
    // Takes no board, so RunRequest can use it even when it was given no basis to name one from.
    return QCoreApplication::translate("RequestBasis",
                                       "The controllers changed since this page was shown, so nothing was sent: "
                                       "please check your choice and apply it again.");
}
