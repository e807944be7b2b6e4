/*
 * Wires the message platform into the main window. One open lambda serves the MsgPlatform action
 * and the clicks on the notice and on the tray balloon. The main window's unread counter calls the
 * watch's Count.
 */
#include "messages/MessageWiring.h"

#include "messages/MessageNotice.h"
#include "messages/MsgPlatformU.h"
#include "shell/MainU.h"

void WireMessagePlatform(TFrmMain* main)
{
    auto open = [main] {
        auto* w = main->OpenDocumentWindow<TfrmMsgPlatform>();
        // The property marks a wired window, so a later open that returns the same window does not
        // connect unreadChanged twice.
        if (w && !w->property("dorvexWired").toBool()) {
            w->setProperty("dorvexWired", true);
            QObject::connect(w, &TfrmMsgPlatform::unreadChanged, main, &TFrmMain::RefreshMessageButton);
            // Opening showed the first message, which may have been unread.
            main->RefreshMessageButton();
        }
    };
    main->setActionHandler(QStringLiteral("MsgPlatform"), open);
    auto* watch = new TNewMessageWatch(main->messageButton(), open, main);
    watch->setObjectName(QStringLiteral("NewMessageWatch"));
    main->setUnreadCounter([watch] { return watch->Count(); });
}
