/*
 * Offers three buttons that each open a support window. showButton ties a button to a builder
 * function; the first click builds the window, and later clicks show the same one again.
 */
#include "DemoSections.h"
#include "MemoLines.h"
#include "THelpForm.h"
#include "TPCIForm.h"
#include "TTechForm.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// A button in the section that shows a window built on first use.
template <typename Build>
void showButton(QGroupBox *section, const QString &caption, int left, Build build)
{
    auto *button = new QPushButton(caption, section);
    button->setGeometry(left, 28, 160, 26);
    // Each connection holds its own window pointer, and mutable lets the handler keep it between
    // clicks. The pointer is not cleared if the window is deleted, so closing must only hide it.
    QObject::connect(button, &QPushButton::clicked, section, [section, build, window = static_cast<QWidget *>(nullptr)]() mutable {
        if (!window) {
            // The owner is looked up at click time: while the section is being built it has no
            // parent, and window() would return the section itself.
            window = build(section->window());
            if (auto *close = window->findChild<QPushButton *>("CloseButton"))
                QObject::connect(close, &QPushButton::clicked, window, &QWidget::hide);
        }
        window->show();
        window->raise();
    });
}

} // namespace

QGroupBox *supportWindowsSection()
{
    auto *section = new QGroupBox("Support windows: help (Start, Enter or Esc hides it), technical support, cards installed");
    section->setMinimumHeight(66);
    showButton(section, "Help window", 12, [](QWidget *owner) {
        return BuildHelpForm(owner, "ORVAL", "Vantor-8/16", " Series", true, true);
    });
    showButton(section, "Technical support", 182, [](QWidget *owner) {
        return BuildTechForm(owner, "ORVAL", "on weekdays from 8 a.m. to 5 p.m. at 555-0100");
    });
    showButton(section, "Cards installed", 352, [](QWidget *owner) {
        TPCIForm *form = BuildPCIForm(owner, "Vantor-8/16");
        // The builder runs once, so reopening the window does not add these lines again.
        AppendMemoLines(form->PCIMemo, "Vantor-16\r\nD/A Base Address: E800");
        AppendMemoLines(form->PCIMemo, "Vantor-8\r\nD/A Base Address: D800");
        return form;
    });
    return section;
}
