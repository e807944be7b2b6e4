/*
 * Builds and runs the SQL of the mail feature: list and search statements for a box, delivery,
 * marking read, reading a body with its file names, fetching one file and deleting a message.
 * Statements are composed as text, with user text passed through SqlEscape and file bytes sent as
 * a hexadecimal literal. Attachments are read from disk first and checked against the server's
 * packet size, then inserted right after their message and tied to it through LAST_INSERT_ID.
 * DeliverMessage and DeleteMail run all their statements in one RunInTransaction and refuse to
 * start when a transaction is already open on the global connection.
 */
#include "messages/Mailbox.h"

#include "common/AnsiCodec.h"
#include "common/Messages.h"
#include "common/PublicU.h"
#include "data/DMU.h"
#include "data/Transaction.h"
#include "i18n/Language.h"

#include <QFile>
#include <cstring>
#include <mysql.h>
#include <QFileInfo>

namespace {
// Room for the statement around the hexadecimal file text and its name.
constexpr qint64 kStatementOverhead = 512;

// The server-side character set of the installation's code page, so that a
// pattern matches characters, not single bytes of two-byte characters.
QString ServerCharsetOfCodePage()
{
    // Any code page not listed gives an empty name, and ContainsTerm then falls back to a plain
    // like.
    const QString cp = AnsiCodePageName().toUpper();
    if (cp == QLatin1String("GBK") || cp == QLatin1String("CP936") || cp == QLatin1String("GB2312")) return QStringLiteral("gbk");
    if (cp == QLatin1String("GB18030")) return QStringLiteral("gb18030");
    if (cp == QLatin1String("BIG5") || cp == QLatin1String("CP950")) return QStringLiteral("big5");
    return {};
}

// column like "%keyword%", compared as characters of the code page. The
// keyword's own %, _ and backslash stand for themselves.
QString ContainsTerm(const QString& column, const QString& keyword, bool unicodeConnection)
{
    QString pattern = keyword;
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    pattern.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    pattern.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    const QString literal = QStringLiteral("\"%") + SqlEscape(pattern) + QStringLiteral("%\"");
    const QString cs = ServerCharsetOfCodePage();
    // On a Unicode connection, or with no matching charset, the server already compares
    // characters, so a plain like is used.
    if (cs.isEmpty() || unicodeConnection) return column + QStringLiteral(" like ") + literal;
    // Both sides are cast to bytes and reread in the code page's charset, so a two-byte character
    // is not matched by half of another.
    return QStringLiteral("convert(cast(%1 as binary) using %2) like convert(cast(%3 as binary) using %2)")
        .arg(column, cs, literal);
}

QString ListStatementBase(MailBox box)
{
    // Selects, in this order, the ID, the read flag, the correspondent as "number - name", the
    // title, the datetime and whether any attachment row exists; %1 is the owner. The out box
    // always reports read as 0.
    if (box == MailBox::In)
        return QStringLiteral(
            "select inbox.ID,inbox.`read`,concat(inbox.SenderID,\" - \",user.username) as username,inbox.title,"
            "inbox.datetime,exists(select 1 from attachments_inbox a where a.ID=inbox.ID) as hasatt "
            "from inbox,user where inbox.SenderID=user.id and OwnerID=%1");
    return QStringLiteral(
        "select outbox.ID,0 as `read`,concat(outbox.ReceiverID,\" - \",user.username) as username,outbox.title,"
        "outbox.datetime,exists(select 1 from attachments_outbox a where a.ID=outbox.ID) as hasatt "
        "from outbox,user where outbox.ReceiverID=user.id and OwnerID=%1");
}

// Accepts a null error pointer and always returns false, so callers can return its result
// directly.
bool Fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}
} // namespace

QString MailTable(MailBox box) { return box == MailBox::In ? QStringLiteral("inbox") : QStringLiteral("outbox"); }

QString MailAttachmentTable(MailBox box)
{
    return box == MailBox::In ? QStringLiteral("attachments_inbox") : QStringLiteral("attachments_outbox");
}

QString MailListStatement(MailBox box, int ownerId, const QString& search)
{
    QString sql = ListStatementBase(box).arg(ownerId);
    const QString keyword = search.trimmed();
    // Only a keyword that is not blank after trimming adds the filter, matched against user name,
    // title and body with or.
    if (!keyword.isEmpty()) {
        TDM* dm = TDM::Instance();
        // The Unicode choice follows the global connection; when it is closed the code-page form
        // is used.
        const bool unicode = dm && dm->dmglobal.IsOpen() && dm->dmglobal.IsUnicode();
        const QString t = MailTable(box);
        sql += QStringLiteral(" and (") + ContainsTerm(QStringLiteral("user.username"), keyword, unicode) +
               QStringLiteral(" or ") + ContainsTerm(t + QStringLiteral(".title"), keyword, unicode) +
               QStringLiteral(" or ") + ContainsTerm(t + QStringLiteral(".body"), keyword, unicode) + QLatin1Char(')');
    }
    // Newest first: what arrived last is what the operator looks for.
    sql += QStringLiteral(" order by %1.datetime desc,%1.ID desc").arg(MailTable(box));
    return sql;
}

QString MailDateText(const QDateTime& dt)
{
    if (!dt.isValid()) return {};
    // A time of exactly midnight is shown as the date alone.
    if (dt.time() == QTime(0, 0)) return dt.toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd H:mm:ss"));
}

QString MailDateText(const char* c, qsizetype n)
{
    if (!c) return {};
    const auto digits = [c](int from, int count) {
        for (int i = from; i < from + count; ++i)
            if (c[i] < '0' || c[i] > '9') return false;
        return true;
    };
    // The n == 19 test comes first, so the digit checks never read past a shorter cell.
    const bool plain = n == 19 && digits(0, 4) && c[4] == '-' && digits(5, 2) && c[7] == '-' && digits(8, 2) && c[10] == ' ' &&
                       digits(11, 2) && c[13] == ':' && digits(14, 2) && c[16] == ':' && digits(17, 2);
    // Any other shape goes through QDateTime; text that does not parse gives an empty string.
    if (!plain) return MailDateText(QDateTime::fromString(QString::fromLatin1(c, n), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (std::memcmp(c + 11, "00:00:00", 8) == 0) return QString::fromLatin1(c, 10);
    // The hour without its leading zero.
    const int skip = c[11] == '0' ? 1 : 0;
    QString out = QString::fromLatin1(c, 11);
    out += QLatin1String(c + 11 + skip, 8 - skip);
    return out;
}

qint64 MaxAttachmentBytes(unsigned long packet, const QString& fileName)
{
    // Takes the fixed overhead and twice the code-page file name off the packet, then halves the
    // rest because every file byte becomes two hex digits; e.g. a 1048576-byte packet and a
    // 20-byte name give (1048576 - 512 - 40) / 2 = 524012 bytes. A negative room gives 0.
    const qint64 room = qint64(packet) - kStatementOverhead - 2 * qint64(ToAnsi(fileName).size());
    return room > 0 ? room / 2 : 0;
}

bool ReadAttachmentFiles(const QStringList& paths, unsigned long packet, QList<MailAttachmentFile>* files,
                         QString* error)
{
    // Stops at the first failing path; the files read before it remain in the list.
    files->clear();
    for (const QString& path : paths) {
        const QFileInfo info(path);
        QFile f(path);
        if (!info.isFile() || !f.open(QIODevice::ReadOnly))
            return Fail(error, FormatText(GetMessageText(QStringLiteral("AttachCannotRead")), {path}));
        const qint64 max = MaxAttachmentBytes(packet, info.fileName());
        if (f.size() > max)
            return Fail(error, FormatText(GetMessageText(QStringLiteral("AttachTooLarge")),
                                          {path, int(f.size() / 1024), int(max / 1024), int(packet / 1024)}));
        MailAttachmentFile file;
        file.name = info.fileName();
        file.bytes = f.readAll();
        // Catches a read failure after the open succeeded.
        if (f.error() != QFileDevice::NoError)
            return Fail(error, FormatText(GetMessageText(QStringLiteral("AttachCannotRead")), {path}));
        files->append(std::move(file));
    }
    return true;
}

namespace {
bool InsertAttachment(Connection& c, MailBox box, const MailAttachmentFile& file)
{
    // The file travels as 0x and its bytes in hexadecimal; an empty file as
    // an empty byte string, which the bare 0x cannot express.
    QByteArray sql = c.Encode(QStringLiteral("insert into %1 (ID,FileName,FileBody) values (LAST_INSERT_ID(),\"%2\",")
                                  .arg(MailAttachmentTable(box), SqlEscape(file.name)));
    // Two hex digits per byte plus the 0x prefix and the closing parenthesis.
    sql.reserve(sql.size() + file.bytes.size() * 2 + 4);
    sql += SqlHexLiteral(file.bytes);
    sql += ')';
    return c.ExecRaw(sql);
}
} // namespace

bool DeliverMessage(TDM* dm, int senderId, const QList<int>& receivers, const OutgoingMessage& msg, bool outboxCopy,
                    QString* error)
{
    Connection& c = dm->dmglobal;
    // RunInTransaction opens its own transaction, so delivery is refused while one is already
    // open.
    if (c.InTransaction()) return Fail(error, GetMessageText(QStringLiteral("InTransaction")));
    // Escaped once and reused in every statement of the transaction.
    const QString title = SqlEscape(msg.title);
    const QString body = SqlEscape(msg.body);
    // Every copy with its files, or nothing; run again from the start when
    // the server gave it up for a conflict with another workstation.
    return RunInTransaction(c, [&](QString&) {
        for (const int r : receivers) {
            if (!c.Exec(QStringLiteral("insert into inbox (OwnerID,senderid,title,datetime,`read`,body) values "
                                       "(%1,%2,\"%3\",now(),0,\"%4\")")
                            .arg(r)
                            .arg(senderId)
                            .arg(title, body)))
                return false;
            // Inserted right after the receiver's inbox row, while LAST_INSERT_ID still names it.
            for (const MailAttachmentFile& f : msg.files)
                if (!InsertAttachment(c, MailBox::In, f)) return false;
            // Each receiver gets its own out-box row, with its own copies of the files.
            if (outboxCopy) {
                if (!c.Exec(QStringLiteral("insert into outbox (OwnerID,ReceiverID,title,datetime,body) values "
                                           "(%1,%2,\"%3\",now(),\"%4\")")
                                .arg(senderId)
                                .arg(r)
                                .arg(title, body)))
                    return false;
                for (const MailAttachmentFile& f : msg.files)
                    if (!InsertAttachment(c, MailBox::Out, f)) return false;
            }
        }
        return true;
    }, error);
}

bool MarkMailRead(TDM* dm, int messageId)
{
    // Success means the statement ran; a number that matches no row is not reported.
    return dm->dmglobal.Exec(QStringLiteral("update inbox set `read`=1 where id=%1").arg(messageId));
}

bool MailContent(TDM* dm, MailBox box, int messageId, QString* body, QList<MailAttachmentInfo>* files, QString* error)
{
    body->clear();
    files->clear();
    Connection& c = dm->dmglobal;
    // Row 0 carries the body, rows 1 the file names (each part in the order
    // its table returns it).
    ResultPtr r = c.Query(QStringLiteral("select 0,body from %1 where id=%3 union all select 1,FileName from %2 where id=%3")
                              .arg(MailTable(box), MailAttachmentTable(box))
                              .arg(messageId));
    if (!r) return Fail(error, c.HasError() ? c.ErrorText() : QString());
    while (MYSQL_ROW row = mysql_fetch_row(r.get())) {
        // Lengths are fetched so the body and names are decoded to their full size rather than to
        // a zero byte.
        const unsigned long* len = mysql_fetch_lengths(r.get());
        const QString text = row[1] ? c.Decode(row[1], qsizetype(len[1])) : QString();
        if (row[0] && row[0][0] == '0') *body = text;
        else files->append({messageId, text});
    }
    // mysql_fetch_row returns null both at the end and on an error, so the error number tells them
    // apart.
    if (mysql_errno(c.handle())) {
        c.TakeErrorFromHandle();
        return Fail(error, c.ErrorText());
    }
    return true;
}

bool MailAttachmentBody(TDM* dm, MailBox box, int messageId, const QString& fileName, QByteArray* bytes,
                        QString* error)
{
    // Files of one message share its number: the name tells them apart.
    DataSet q(&dm->dmglobal);
    // With two files of the same name on one message, only one row is read because of limit 1.
    if (!q.Open(QStringLiteral("select FileBody from %1 where ID=%2 and FileName=\"%3\" limit 1")
                    .arg(MailAttachmentTable(box))
                    .arg(messageId)
                    .arg(SqlEscape(fileName))))
        return Fail(error, q.GetErrorText());
    // No row, or a NULL body, is reported as a missing file.
    if (q.IsEmpty() || q.IsNull(0)) return Fail(error, FormatText(GetMessageText(QStringLiteral("FileDoesNotExist")), {fileName}));
    *bytes = q.AsBytes(QStringLiteral("FileBody"));
    return true;
}

bool DeleteMail(TDM* dm, MailBox box, int messageId, QString* error)
{
    Connection& c = dm->dmglobal;
    if (c.InTransaction()) return Fail(error, GetMessageText(QStringLiteral("InTransaction")));
    // The files go with their message: a number the server hands out again
    // must never show the files of a deleted message.
    return RunInTransaction(c, [&](QString&) {
        // The && stops at the first failing delete, and the transaction then gives up both.
        return c.Exec(QStringLiteral("delete from %1 where ID=%2").arg(MailTable(box)).arg(messageId)) &&
               c.Exec(QStringLiteral("delete from %1 where ID=%2").arg(MailAttachmentTable(box)).arg(messageId));
    }, error);
}
