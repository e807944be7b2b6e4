/*
 * Tests LookupServerAddress and the global list of service bases it uses. The HttpTestService
 * stubs answer only the paths they are given and record every request, so each test can check
 * which bases were asked and in what order. A name, a dotted address, or a value with a leading
 * space is returned unchanged without any lookup. A bare number is looked up through
 * /dsip.asp?sid=, and the search stops at the first base that gives an XML answer with an ip
 * element. BaseListGuard puts the global list back after each test.
 */
#include "common/PublicU.h"
#include "data/ServerLookup.h"

#include "support/HttpTestService.h"

#include <gtest/gtest.h>

namespace {
using HttpStub = HttpTestService;

// Saves the list on construction and restores it in the destructor, so a replaced list does not
// leak into other tests, even when an ASSERT returns early.
struct BaseListGuard {
    QStringList saved = ServiceBaseList();
    ~BaseListGuard() { SetServiceBaseList(saved); }
};
} // namespace

TEST(LookupServerAddress, AsksTheBasesInOrder)
{
    BaseListGuard guard;
    HttpStub notXml({{QStringLiteral("/dsip.asp?sid=12345"), "<html><body>busy"}});
    HttpStub noChild({{QStringLiteral("/dsip.asp?sid=12345"), "<?xml version=\"1.0\"?><dsip><result>x</result></dsip>"}});
    HttpStub good({{QStringLiteral("/dsip.asp?sid=12345"), "<?xml version=\"1.0\"?><dsip><ip>10.1.2.3</ip></dsip>"},
                   {QStringLiteral("/dsip.asp?sid=777"), "<?xml version=\"1.0\"?><dsip><ip></ip></dsip>"}});
    HttpStub later({{QStringLiteral("/dsip.asp?sid=777"), "<?xml version=\"1.0\"?><dsip><ip>10.9.9.9</ip></dsip>"}});
    // The bases are, in order: unreachable, not XML, XML without an ip element, a good answer, and
    // a later base that is never needed for 12345.
    SetServiceBaseList({HttpTestService::DeadBase(), notXml.base(), noChild.base(), good.base(), later.base()});

    EXPECT_EQ(LookupServerAddress(QStringLiteral("12345")), QStringLiteral("10.1.2.3"));
    // The non-XML base and the base with no ip element are each asked exactly once before the
    // search moves on.
    EXPECT_EQ(notXml.requests, QStringList{QStringLiteral("/dsip.asp?sid=12345")});
    EXPECT_EQ(noChild.requests.size(), 1);
    // An empty address from the first base that answers ends the search: the host stays.
    EXPECT_EQ(LookupServerAddress(QStringLiteral("777")), QStringLiteral("777"));
    // The good base's empty ip answer for 777 ends the search, so the later base that knows 777 is
    // never asked.
    EXPECT_TRUE(later.requests.isEmpty());

    struct Case {
        const char* host;
        const char* result;
    } unchanged[] = {{" 12345", " 12345"}, {"db.example.org", "db.example.org"}, {"192.168.0.1", "192.168.0.1"}, {"", ""}};
    const int before = int(good.requests.size());
    for (const Case& c : unchanged)
        EXPECT_EQ(LookupServerAddress(QString::fromLatin1(c.host)), QString::fromLatin1(c.result)) << c.host;
    EXPECT_EQ(good.requests.size(), before); // none of them was looked up
}

TEST(LookupServerAddress, NoAnsweringServiceKeepsTheHost)
{
    BaseListGuard guard;
    HttpStub missing;
    SetServiceBaseList({HttpTestService::DeadBase(), missing.base()});
    bool answered = true;
    // No base gives a usable answer, so the result is empty and answered is cleared, even though
    // the missing stub still recorded the request.
    EXPECT_EQ(QueryServiceElement(QStringLiteral("/ip.asp"), QStringLiteral("ip"), &answered), QString());
    EXPECT_FALSE(answered);
    EXPECT_EQ(LookupServerAddress(QStringLiteral("4242")), QStringLiteral("4242"));
    // The stub with no routes sees the /ip.asp query and then the dsip lookup, in that order.
    EXPECT_EQ(missing.requests, (QStringList{QStringLiteral("/ip.asp"), QStringLiteral("/dsip.asp?sid=4242")}));
    EXPECT_EQ(DefaultServiceBaseList().size(), 4);
}

TEST(LookupServerAddress, ServiceChoiceOrdersTheFirstTwoBases)
{
    const QStringList fixed = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    // A choice of "1", even with spaces around it, keeps the given order. "2" or an empty choice
    // swaps the first two bases and leaves the rest in place.
    const std::pair<const char*, QStringList> cases[] = {
        {"1", fixed},
        {" 1 ", fixed},
        {"2", {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}},
        {"", {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}}, // nothing chosen: not the first
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(ServiceBasesForChoice(QString::fromLatin1(key), fixed), expected) << key;
    // The one-argument form applies the choice to DefaultServiceBaseList.
    EXPECT_EQ(ServiceBasesForChoice(QStringLiteral("1")), DefaultServiceBaseList());
}
