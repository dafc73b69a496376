#pragma once
// A main window for the supporter's set-up: client area, File and Help menus, the setup
// program's settings on its supporter, and a card-naming handler that records its calls.
#include "TSetupSupporter.h"

#include <QMainWindow>
#include <QMap>
#include <QMenuBar>

#include <dlfcn.h>

#include <memory>

// The driver library this test binary stands on, loaded by path and kept for the whole run.
inline void *TestDriverLibrary()
{
    static void *library = dlopen(TEST_DRIVER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return library;
}

struct SupporterWindow
{
    explicit SupporterWindow(const QStringList &menuCaptions = {"&File", "&Help"})
    {
        TestDriverLibrary();
        window->setCentralWidget(new QWidget);
        window->resize(889, 645);
        for (const QString &caption : menuCaptions) {
            QMenu *menu = window->menuBar()->addMenu(caption);
            menu->addAction(caption == "&Help" ? "&Technical Support" : "&Exit");
        }
        supporter = new TSetupSupporter(window.get());
        supporter->setCompanyName("ORVAL");
        supporter->setCardNameA("Vantor-8/16");
        supporter->setCardNameB("Coreth-8/16");
        supporter->setCallHow("on weekdays from 8 to 5 at 555-0100");
        supporter->setMultiPort(true);
    }

    // Names the cards of this table; any other index gives the empty text.
    void NameCards(QMap<int, QString> names)
    {
        supporter->OnGetCardString = [this, names](QObject *sender, std::int32_t index) {
            senders.append(sender);
            asked.append(index);
            return names.value(index);
        };
    }

    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    TSetupSupporter *supporter = nullptr;
    QList<QObject *> senders;
    QList<int> asked;
};
