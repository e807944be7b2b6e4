// Help pages: every help context a window of the sources names has a page in
// both shipped languages, and F1 or the local-help action opens the page of
// the window in front (caught through the desktop's URL handler hook, so no
// browser starts), or says which page is missing.
#include "TestConfig.h"
#include "common/ProgramFolder.h"
#include "forms/BaseMDIChildForm.h"
#include "forms/Help.h"
#include "i18n/Language.h"
#include "shell/MainU.h"
#include "support/MessageBoxCatcher.h"
#include "support/UrlCatcher.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Every context number the sources give a window.
QSet<int> ContextsInSources()
{
    QSet<int> out;
    const QRegularExpression re(QStringLiteral(R"((?:HelpContextNumber\s*=\s*|setHelpContext\(\s*)(\d+))"));
    QDirIterator it(QStringLiteral(DORVEX_SOURCE_DIR "/src"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = re.globalMatch(text); m.hasNext();) out.insert(m.next().captured(1).toInt());
    }
    return out;
}

class TFrmHelpProbe : public TBaseMDIChildForm {
    Q_OBJECT
public:
    explicit TFrmHelpProbe(QWidget* parent = nullptr)
        : TBaseMDIChildForm(parent)
    {
        setWindowTitle(QStringLiteral("probe"));
        setHelpContext(200);
        auto* v = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        v->addWidget(edit);
    }
    QLineEdit* edit = nullptr;
};

} // namespace

TEST(HelpPages, EveryContextHasAPageInBothLanguages)
{
    const QSet<int> contexts = ContextsInSources();
    for (int must : {1, 4, 100, 200, 999}) EXPECT_TRUE(contexts.contains(must)) << "scan found " << must;
    for (const char* lang : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        const QString folder = QStringLiteral(DORVEX_BIN_DIR "/HELP/") + QString::fromLatin1(lang) + QLatin1Char('/');
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("index.html"))) << lang;
        for (int c : contexts) {
            QFile page(folder + QString::number(c) + QStringLiteral(".html"));
            ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << lang << " has no page for help context " << c;
            const QByteArray html = page.readAll();
            EXPECT_TRUE(html.contains("<title>") && html.contains("<ol>")) << lang << " " << c << ": title and typical road";
            EXPECT_TRUE(html.contains("href=\"index.html\"")) << lang << " " << c;
        }
    }
}

TEST(HelpPages, F1AndLocalHelpOpenThePageOfTheWindowInFront)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Lang"))));
    const QDir lang(QStringLiteral(DORVEX_BIN_DIR "/Lang"));
    for (const QString& f : lang.entryList(QDir::Files)) QFile::copy(lang.filePath(f), dir.filePath(QStringLiteral("Lang/") + f));
    QDir().mkpath(dir.filePath(QStringLiteral("HELP/ENGLISH")));
    for (const char* page : {"index.html", "200.html"})
        QFile::copy(QStringLiteral(DORVEX_BIN_DIR "/HELP/ENGLISH/") + QString::fromLatin1(page),
                    dir.filePath(QStringLiteral("HELP/ENGLISH/")) + QString::fromLatin1(page));
    SetProgramFolder(dir.path());
    SetCurrentLanguage(QStringLiteral("ENGLISH"));
    LoadMessageTexts();
    const QString folder = dir.filePath(QStringLiteral("HELP/ENGLISH/"));

    UrlCatcher urls;
    TFrmMain main;
    main.setAskOnClose(false);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // No document window: the main window's page, the contents.
    main.action(QStringLiteral("LocalHelp"))->trigger();
    EXPECT_EQ(urls.opened, QStringList{folder + QStringLiteral("index.html")});

    // F1 in a box of a document window opens that window's page; so does the action.
    auto* probe = main.OpenDocumentWindow<TFrmHelpProbe>();
    ASSERT_NE(probe, nullptr);
    probe->edit->setFocus();
    urls.opened.clear();
    QTest::keyClick(probe->edit, Qt::Key_F1);
    main.action(QStringLiteral("LocalHelp"))->trigger();
    EXPECT_EQ(urls.opened, (QStringList{folder + QStringLiteral("200.html"), folder + QStringLiteral("200.html")}));

    // A page that is not installed: the operator learns which file is missing.
    urls.opened.clear();
    probe->setHelpContext(4);
    MessageBoxCatcher boxes;
    QTest::keyClick(probe->edit, Qt::Key_F1);
    EXPECT_TRUE(urls.opened.isEmpty());
    EXPECT_EQ(boxes.count, 1);
    EXPECT_TRUE(boxes.text.contains(folder + QStringLiteral("4.html"))) << boxes.text.toStdString();
    SetProgramFolder(QString());
    SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
}

#include "HelpTest.moc"
