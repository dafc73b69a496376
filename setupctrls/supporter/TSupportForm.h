#pragma once
#include <QWidget>

class QPushButton;

// Base of the supporter's windows: a stay-on-top window owned by the main window, built in
// code at the size of a window without stored layout, hidden (not destroyed) when closed.
// Kept whole on the screen wherever it opens. Enter presses the focused button, else the default
// button; Esc presses the cancel button.
class TSupportForm : public QWidget
{
    Q_OBJECT

public:
    explicit TSupportForm(QWidget *owner);

    QPushButton *DefaultButton() const { return defaultButton_; }
    void setDefaultButton(QPushButton *button);
    QPushButton *CancelButton() const { return cancelButton_; }
    void setCancelButton(QPushButton *button);

    // A button of these windows: fixed geometry, pressed by Enter while it has the focus.
    QPushButton *AddButton(const QString &name, const QString &caption, const QRect &geometry);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *defaultButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
};
