#pragma once
// A window laid out as a setup program lays out its board: a board image with highlights, radio
// panels hidden on the window, and a main menu with "&File" and "&Help". Panels are placed to the
// right of the window so that their popups open beside it: the headless platform cannot tell
// which of two overlapping windows lies under the mouse.
#include "TBoardHighlight.h"
#include "TBoardImage.h"
#include "TPopupForm.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

struct BoardFixture : ::testing::Test {
    QWidget form;
    QMenuBar *bar = new QMenuBar(&form);
    TBoardImage *board = new TBoardImage(&form);

    BoardFixture()
    {
        form.setGeometry(2, 2, 470, 250);
        bar->setGeometry(0, 0, 470, 20);
        bar->addMenu("&File")->setObjectName("File1");
        bar->addMenu("&Help")->setObjectName("Help1");
        board->setObjectName("BoardImage1");
        board->setAutoSize(false);
        board->setCenterOnForm(false);
        board->setStretch(true);
        board->setGeometry(50, 30, 400, 200);
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(QColor(100, 100, 100));
        board->setPicture(picture);
        board->setMenu(bar);
    }

    TBoardHighlight *addHighlight(const char *name, const QString &title,
                                  THighlightType type = htSettings, QRect geometry = {})
    {
        auto *highlight = new TBoardHighlight(board);
        highlight->setObjectName(name);
        highlight->setTitle(title);
        highlight->setHighlightType(type);
        const int index = board->findChildren<TBoardHighlight *>().size() - 1;
        highlight->setGeometry(geometry.isNull() ? QRect(10 + 70 * index, 10, 60, 60) : geometry);
        return highlight;
    }

    TRadioPanel *addPanel(const char *name, QRect geometry)
    {
        auto *panel = new TRadioPanel(&form);
        panel->setObjectName(name);
        panel->setGeometry(geometry);
        return panel;
    }

    // Shows the window and paints it once, as its first appearance on the screen does.
    void showBoard()
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QImage canvas(form.size(), QImage::Format_ARGB32_Premultiplied);
        form.render(&canvas);
        // The mouse starts beside the board, wherever the last test left it.
        moveElsewhere();
    }

    // The mouse moved onto the middle of a widget, the real way.
    static void hover(QWidget *widget)
    {
        QTest::mouseMove(widget, widget->rect().center());
        QApplication::processEvents();
    }

    // The mouse moved onto the window beside the board.
    void moveElsewhere()
    {
        QTest::mouseMove(&form, QPoint(5, 240));
        QApplication::processEvents();
    }

    // Waits until the window system has given the window the focus.
    static bool waitForFocus(QWidget *window)
    {
        return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
    }

    QStringList barCaptions() const
    {
        QStringList captions;
        for (const QAction *item : bar->actions())
            captions << item->text();
        return captions;
    }

    static int popupsCaptioned(const QString &caption)
    {
        int count = 0;
        for (const QWidget *window : QApplication::topLevelWidgets())
            count += qobject_cast<const TPopupForm *>(window) && window->windowTitle() == caption;
        return count;
    }
};
