// The one seam through which every page and detail window shows message boxes and file dialogs.
// Pages never call QMessageBox or QFileDialog themselves: they ask PageDialogsSeam(), which is the
// real, on-screen implementation in the program and a scripted recorder in tests, so a page's
// decisions (which box, which text, what happens on Yes) are tested without a modal loop.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <utility>

class QWidget;

class PageDialogs {
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;
    using Done = std::function<void(Button)>;

    virtual ~PageDialogs();

    // A modal box that returns the button pressed. Only for handlers of the user's own clicks on
    // the page: a handler that another object calls directly must use open() below.
    virtual Button ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                       Buttons buttons, Button defaultButton) = 0;
    // A window-modal box shown with open(): returns at once; `done` (may be empty) runs with the
    // button pressed once the user has answered.
    virtual void open(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                      Buttons buttons, Button defaultButton, Done done) = 0;
    // open() with `richText` shown as rich text (the caller escapes whatever it quotes). A stand-in
    // that does not tell the two apart gets it through open().
    virtual void openRichText(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                              const QString& richText, Buttons buttons, Button defaultButton, Done done)
    {
        open(parent, icon, title, richText, buttons, defaultButton, std::move(done));
    }
    // File dialogs; an empty string when the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;

    // Shorthands for the usual boxes.
    void information(QWidget* parent, const QString& title, const QString& text)
    {
        open(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok, {});
    }
    void warning(QWidget* parent, const QString& title, const QString& text)
    {
        open(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok, {});
    }
    Button question(QWidget* parent, const QString& title, const QString& text,
                    Buttons buttons = QMessageBox::Yes | QMessageBox::No, Button defaultButton = QMessageBox::No)
    {
        return ask(parent, QMessageBox::Question, title, text, buttons, defaultButton);
    }
};

// The seam in force: the on-screen implementation unless a test installed another.
PageDialogs& PageDialogsSeam();
// Installs `dialogs` (not owned; nullptr puts the on-screen one back).
void SetPageDialogs(PageDialogs* dialogs);
