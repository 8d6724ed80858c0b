// Starting the news ticker from the main window: the detached ticker thread downloads and
// parses the file, then hands the records to the window thread, which puts the strip over the
// placeholder control.
#pragma once

#include <QGuiApplication>
#include <functional>
#include <string>
#include <vector>

#include "res/WebHosts.h"
#include "ticker/StatusBarTicker.h"

class QWidget;

namespace quillon {

class TickerStrip;

// Dynamic property that carries a control's id on the main window's child widgets.
inline constexpr char kControlIdProperty[] = "controlId";

// The child of `parent` whose control id is `id`; null when there is none.
QWidget* FindControl(QWidget* parent, int id);

// On the window thread: takes the placeholder's rectangle and creates the strip there. On
// failure sets `lastError` and returns null.
TickerStrip* CreateTickerStrip(StatusBarTicker& ticker, std::vector<TickerRecord> records);

// Starts the detached ticker thread on `ticker` (configured by Init). `finished`, when given,
// is called on the ticker thread with its exit code as its very last action.
void StartTickerThread(StatusBarTicker& ticker, std::function<void(int)> finished = {});

// True while a ticker thread is still at work (downloading, as a rule). The program skips the
// library clean-up at exit then, so that the thread is not pulled out from under it.
bool TickerThreadRunning();

using ModifiersQuery = Qt::KeyboardModifiers (*)();

// The ticker's part of the main window's initialisation: add the subscribed tags, then,
// unless Ctrl is held (each step asks again), Init the program's ticker and start its thread.
// Once the thread has been started, later calls only add the tags.
// `fromCommandLine` marks an address given by the user, which may be plain http.
void StartNewsTicker(QWidget* window, const std::string& address, bool fromCommandLine,
                     ModifiersQuery modifiers = &QGuiApplication::queryKeyboardModifiers);

}  // namespace quillon
