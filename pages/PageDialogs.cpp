/*
 * Shows message boxes and file dialogs on screen and keeps the pointer through which another
 * implementation can take their place. PageDialogsSeam() yields the installed object or, when
 * there is none, the static on-screen one. There ask() blocks until the answer, while open() and
 * openRichText() share show(), which returns at once and hands the answer to the callback.
 */
#include "PageDialogs.h"

#include <QFileDialog>
#include <QPointer>

PageDialogs::~PageDialogs() = default;

namespace {

class ScreenDialogs final : public PageDialogs {
public:
    Button ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text, Buttons buttons,
               Button defaultButton) override
    {
        QMessageBox box(icon, title, text, buttons, parent);
        // Keeps Qt from guessing the format: a text that contains tags, such as "<b>", is shown as
        // written.
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(defaultButton);
        return static_cast<Button>(box.exec());
    }

    void open(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text, Buttons buttons,
              Button defaultButton, Done done) override
    {
        show(parent, icon, title, text, Qt::PlainText, buttons, defaultButton, std::move(done));
    }

    void openRichText(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& richText,
                      Buttons buttons, Button defaultButton, Done done) override
    {
        show(parent, icon, title, richText, Qt::RichText, buttons, defaultButton, std::move(done));
    }

    QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }

    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        // The pages ask for confirmation of an overwrite themselves.
        return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    }

private:
    // The box is on the heap because it outlasts this call; it deletes itself on close.
    static void show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                     Qt::TextFormat format, Buttons buttons, Button defaultButton, Done done)
    {
        auto* box = new QMessageBox(icon, title, text, buttons, parent);
        box->setTextFormat(format);
        box->setDefaultButton(defaultButton);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The int is not used: the answer is looked up from the clicked button, and a box finished
        // without one reports NoButton.
        QObject::connect(box, &QMessageBox::finished, box, [box, done = std::move(done)](int) {
            if (done) {
                QAbstractButton* clicked = box->clickedButton();
                done(clicked != nullptr ? box->standardButton(clicked) : QMessageBox::NoButton);
            }
        });
        box->open();
    }
};

ScreenDialogs g_screenDialogs;
PageDialogs* g_dialogs = nullptr;

}  // namespace

PageDialogs& PageDialogsSeam()
{
    return g_dialogs != nullptr ? *g_dialogs : g_screenDialogs;
}

// Only the pointer is stored, so an installed object must stay alive until another or nullptr
// replaces it.
void SetPageDialogs(PageDialogs* dialogs)
{
    g_dialogs = dialogs;
}
