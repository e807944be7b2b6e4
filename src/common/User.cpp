#include "common/User.h"
#include "common/Messages.h"

#include <QMessageBox>

RecUSER& CurrentUser()
{
    static RecUSER u;
    return u;
}

int CheckRight(int right, QWidget* parent)
{
    if (right == 0)
        QMessageBox::information(parent, MessageText(QStringLiteral("MTInformation")),
                                 MessageText(QStringLiteral("NoRightPlsContactAdmin")));
    return right;
}
