// What became of a request a worker carried: the one value its finished signal hands the page.
#pragma once

#include <QMetaType>
#include <QString>

struct RequestOutcome {
    enum class Kind {
        Sent,     // the controller took the request (see `result` for what it accepted)
        Refused,  // nothing was sent: the board is gone, cannot be told apart, or changed
        Failed,   // nothing reached the controller, or the run was stopped before its send
    };
    Kind kind = Kind::Failed;
    // Refused: the sentence that tells why (RequestBasis::RefusalText).
    QString refusal;
    // The request's board as the user is told it now: "controller <n> (serial <s>, model <m>)"
    // (RequestBasis::BoardNameNow), empty when the request had none.
    QString board;
    // The kind's own result: for volume settings the bits of the settings the controller took.
    int result = 0;
    // The place the request was handed to its send at (the board's index once the device was
    // held), -1 when it went to no send.
    int place = -1;
    // Failed because the run was stopped before its send (the wait for the device given up, or a
    // stop asked once it was held): nothing was sent.
    bool stopped = false;
    // Refused because another listed board cannot be told from the request's (kBoardUntold).
    bool untold = false;

    [[nodiscard]] bool sent() const { return kind == Kind::Sent; }
    [[nodiscard]] bool refused() const { return kind == Kind::Refused; }
};

Q_DECLARE_METATYPE(RequestOutcome)
