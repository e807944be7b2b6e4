#pragma once
// Messages between operators, kept in the shared database: the inbox and
// outbox lists, the body and attachments of one message, delivery with
// attachments, deletion. No windows here, so the platform, the notice of new
// messages and the benchmarks share one implementation.
#include "data/DataSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TDM;

enum class MailBox { In, Out };

struct MailAttachmentFile {
    QString name;     // without folders
    QByteArray bytes; // may be empty
};

struct MailAttachmentInfo {
    int messageId = 0;
    QString fileName;
};

// Icons of a list row, in the order of the image list.
enum MailIcon { IconUnread = 0, IconRead = 1, IconUnreadAttach = 2, IconReadAttach = 3 };
inline int MailIconOf(bool read, bool hasAttachments)
{
    return hasAttachments ? (read ? IconReadAttach : IconUnreadAttach) : (read ? IconRead : IconUnread);
}

// Columns of the list statement of a box (ListStatement).
enum MailListColumn { MailColId = 0, MailColRead, MailColCorrespondent, MailColTitle, MailColDateTime, MailColHasAttachments };

// The statement listing the messages of `ownerId`: ID, read, "id - name" of
// the other operator, title, datetime and whether attachments exist (one
// statement, not one count per row), newest first. Messages whose
// correspondent no longer exists are not listed. `search` (may be empty)
// narrows the inbox to messages whose sender, title or text contain it.
QString MailListStatement(MailBox box, int ownerId, const QString& search = {});

// Tables of a box.
QString MailTable(MailBox box);
QString MailAttachmentTable(MailBox box);

// The date column's text: "yyyy-MM-dd H:mm:ss", the time left out at exactly
// midnight.
QString MailDateText(const QDateTime& dt);
// The same from the server's text of a DATETIME ("yyyy-mm-dd hh:mm:ss"),
// without going through QDateTime: the list formats a cell each time it is
// painted.
QString MailDateText(const char* serverText, qsizetype size);

// The largest file that fits one attachment statement on a server whose
// packet limit is `packet` bytes (the file travels as two hexadecimal digits
// per byte).
qint64 MaxAttachmentBytes(unsigned long packet, const QString& fileName = {});

// Reads the files to attach. Fails with a text naming the path of a file that
// cannot be read or that is larger than the server takes (naming the limit).
bool ReadAttachmentFiles(const QStringList& paths, unsigned long packet, QList<MailAttachmentFile>* files,
                         QString* error);

struct OutgoingMessage {
    QString title;
    QString body;
    QList<MailAttachmentFile> files;
};

// Writes the message into the inbox of every receiver and, when asked, one
// copy into the sender's outbox, each with its attachments. All of it is one
// transaction: on any failure nothing is stored and *error holds the server's
// text.
bool DeliverMessage(TDM* dm, int senderId, const QList<int>& receivers, const OutgoingMessage& msg, bool outboxCopy,
                    QString* error);

// Marks an inbox message read.
bool MarkMailRead(TDM* dm, int messageId);
// The body of a message and the names of its attachments in stored order,
// fetched with one statement (opening a message is one round trip); false
// with *error when the server fails.
bool MailContent(TDM* dm, MailBox box, int messageId, QString* body, QList<MailAttachmentInfo>* files,
                 QString* error = nullptr);
// The bytes of one attachment, chosen by message and file name; false with
// *error when it does not exist or the server fails.
bool MailAttachmentBody(TDM* dm, MailBox box, int messageId, const QString& fileName, QByteArray* bytes,
                        QString* error);
// Deletes a message with its attachments (one transaction).
bool DeleteMail(TDM* dm, MailBox box, int messageId, QString* error = nullptr);
