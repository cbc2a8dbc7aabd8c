// A scripted stand-in for the pages' message boxes and file dialogs: records every box and answers
// from a queue (or a default), so tests see which box a page shows and steer what happens next
// without a modal loop. Installed for its lifetime.
#pragma once

#include "PageDialogs.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

class PageDialogsRecorder final : public PageDialogs {
public:
    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        Buttons buttons;
        Button defaultButton;
        bool modal;  // ask() rather than open()
        bool rich = false;  // openRichText(): the text is markup
    };

    PageDialogsRecorder() { SetPageDialogs(this); }
    ~PageDialogsRecorder() override { SetPageDialogs(nullptr); }

    // Answers given in order; when the queue is empty, `defaultAnswer` (NoButton: the box's default).
    std::deque<Button> answers;
    Button defaultAnswer = QMessageBox::NoButton;
    // open() boxes run their callback at once unless this is false; then they wait in `pending`.
    bool answerOpenAtOnce = true;
    std::vector<Done> pending;
    // File dialogs answer from these queues (empty string when exhausted).
    QStringList openFiles;
    QStringList saveFiles;

    std::vector<Box> boxes;
    int fileDialogs = 0;
    // Runs inside every ask(), before it answers: what the event loop of a real modal box could
    // deliver meanwhile (a refresh, a changed snapshot, a new selection).
    std::function<void(const Box&)> whileAsking;

    Button ask(QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text, Buttons buttons,
               Button defaultButton) override
    {
        boxes.push_back({icon, title, text, buttons, defaultButton, true});
        if (whileAsking) {
            const Box asked = boxes.back();
            whileAsking(asked);
        }
        return next(defaultButton);
    }

    void open(QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text, Buttons buttons,
              Button defaultButton, Done done) override
    {
        boxes.push_back({icon, title, text, buttons, defaultButton, false});
        if (!answerOpenAtOnce) {
            pending.push_back(done);
            return;
        }
        const Button answer = next(defaultButton);
        if (done)
            done(answer);
    }

    void openRichText(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& richText,
                      Buttons buttons, Button defaultButton, Done done) override
    {
        const size_t at = boxes.size();
        open(parent, icon, title, richText, buttons, defaultButton, std::move(done));
        boxes[at].rich = true;
    }

    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        ++fileDialogs;
        return openFiles.isEmpty() ? QString() : openFiles.takeFirst();
    }

    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        ++fileDialogs;
        return saveFiles.isEmpty() ? QString() : saveFiles.takeFirst();
    }

    // Answers the oldest waiting open() box.
    void answerPending(Button answer)
    {
        if (pending.empty())
            return;
        Done done = pending.front();
        pending.erase(pending.begin());
        if (done)
            done(answer);
    }

    // The last box shown, or an empty one (no title, text or icon) when none was: never null, so a
    // test that expected a box fails on its fields.
    const Box* last() const
    {
        static const Box none{};
        return boxes.empty() ? &none : &boxes.back();
    }

private:
    Button next(Button defaultButton)
    {
        if (!answers.empty()) {
            const Button b = answers.front();
            answers.pop_front();
            return b;
        }
        return defaultAnswer != QMessageBox::NoButton ? defaultAnswer : defaultButton;
    }
};
