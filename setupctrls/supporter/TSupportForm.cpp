/*
 * Gives the supporter's windows their common font, starting size and keyboard handling. The
 * buttons registered as default and cancel are remembered here, and an Enter or Esc that the
 * focused control left alone ends in a click on one of them.
 */
#include "TSupportForm.h"

#include "DesignFonts.h"
#include "WholeOnScreen.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

constexpr QSize kInitialSize(320, 240);

bool Pressable(const QPushButton *button)
{
    return button && button->isVisible() && button->isEnabled();
}

} // namespace

TSupportForm::TSupportForm(QWidget *owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setFont(DesignFont(QStringLiteral("MS Sans Serif"), 8));
    resize(kInitialSize);
    KeepWholeOnScreen(this);
}

void TSupportForm::setDefaultButton(QPushButton *button)
{
    if (defaultButton_)
        defaultButton_->setDefault(false);
    defaultButton_ = button;
    if (button)
        button->setDefault(true);
}

void TSupportForm::setCancelButton(QPushButton *button)
{
    cancelButton_ = button;
}

QPushButton *TSupportForm::AddButton(const QString &name, const QString &caption, const QRect &geometry)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setAutoDefault(true);
    button->setGeometry(geometry);
    return button;
}

void TSupportForm::keyPressEvent(QKeyEvent *event)
{
    // Keys the focused control leaves alone arrive here.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QPushButton *target = enter ? defaultButton_ : event->key() == Qt::Key_Escape ? cancelButton_ : nullptr;
    // For other keys the target is null, which Pressable turns down. Shift, Ctrl or Alt also pass
    // the key on, while the keypad flag is ignored because the numeric Enter carries it.
    if (event->modifiers() & ~Qt::KeypadModifier || !Pressable(target)) {
        QWidget::keyPressEvent(event);
        return;
    }
    target->click();
}
