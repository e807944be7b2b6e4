/*
 * Registers the "optinfo" document as a fresh operators window, and the "usermanagement" action as
 * a modal online-users dialog over the main window.
 */
#include "operators/OperatorsWiring.h"

#include "operators/UserManageU.h"
#include "operators/UserU.h"
#include "shell/MainU.h"

void WireOperators(TFrmMain* main)
{
    main->setDocumentFactory(QStringLiteral("optinfo"), [] { return new TFrmUser(nullptr); });
    main->setActionHandler(QStringLiteral("usermanagement"),
                           [main] { main->ShowModalDialog([main] { return new TFrmUserManage(main); }); });
}
