#include "model/profile.h"
#include "model/store.h"
#include "support/fake_claude_server.h"
#include "support/file_factory.h"
#include "support/temp_home.h"
#include "support/test_clock.h"
#include "understanding/classifier.h"
#include "understanding/claude_api.h"
#include "understanding/server_check.h"
#include "understanding/usage.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>
#include <QtConcurrent>

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonObject library(qint64)
{
    return FakeClaudeServer::decision(u"library"_s, QString(), u"seen it"_s);
}

QJsonObject unsure(qint64)
{
    return {{"category"_L1, u"needs_you"_s}, {"confidence"_L1, u"low"_s}, {"reason"_L1, u"no idea"_s}};
}

ModelServer serverAt(const QUrl& url, const QString& model = u"local-sorter"_s)
{
    ModelServer server;
    server.address = url.toString();
    server.sortingModel = model;
    return server;
}

QString errorText(const ClaudeAPI::Result& result)
{
    return std::holds_alternative<APIError>(result) ? std::get<APIError>(result).errorDescription() : u"<ok>"_s;
}

ClaudeAPI::Result ping(const ModelServer& server, const QString& key = QString())
{
    TestClock clock;
    ClaudeAPI api(key, server.sortingModel, server);
    api.setClock(&clock);
    return api.send(u"system"_s, {QJsonObject {{"type"_L1, u"text"_s}, {"text"_L1, u"hello"_s}}}, 10);
}

// A refresh's worth of items and a profile that sorts with the fake server.
class Fixture
{
public:
    TempHome home;
    FakeClaudeServer server;
    TestClock clock;
    Profile profile = Profile::defaults(home.path());
    QList<ScannedItem> items;

    explicit Fixture(const FakeClaudeServer::LocalMode& mode = {})
    {
        server.setLocalMode(mode);
        profile.sortWith = SortWith::ownServer;
        profile.server = serverAt(server.url(), mode.models.value(0));
    }

    void add(int count, FileKind kind)
    {
        for (int i = 0; i < count; ++i) {
            const QString path = home.path()
                + u"/Downloads/item %1.%2"_s.arg(items.size()).arg(kind == FileKind::image ? u"png"_s : u"txt"_s);
            if (kind == FileKind::image)
                FileFactory::png(path, 40, 30);
            else
                FileFactory::write(path, "words");
            ScannedItem item;
            item.id = items.size();
            item.url = QUrl::fromLocalFile(path);
            item.name = path.section(u'/', -1);
            item.ext = path.section(u'.', -1);
            item.kind = kind;
            item.size = 100;
            items.append(item);
        }
    }

    Classifier classifier() const
    {
        Classifier made(QString(), profile);
        made.setClock(&clock);
        return made;
    }

    QList<FakeClaudeServer::Request> sorting() const
    {
        QList<FakeClaudeServer::Request> asked = server.requests();
        asked.removeIf([](const FakeClaudeServer::Request& r) { return r.isConnectionCheck(); });
        return asked;
    }
};

} // namespace

class TestModelServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Usage::shared().reset();
    }

    void plainHttpOnlyStaysAtHome_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        QTest::newRow("loopback name") << u"http://localhost:11434"_s << true;
        QTest::newRow("loopback number") << u"http://127.0.0.1:8000/"_s << true;
        QTest::newRow("home network") << u"http://192.168.1.20:8080"_s << true;
        QTest::newRow("company network") << u"http://10.4.0.9"_s << true;
        QTest::newRow("172.31 is private") << u"http://172.31.255.1"_s << true;
        QTest::newRow("172.32 is not") << u"http://172.32.0.1"_s << false;
        QTest::newRow("172.15 is not") << u"http://172.15.0.1"_s << false;
        QTest::newRow("link local") << u"http://169.254.3.4"_s << true;
        QTest::newRow("unique local v6") << u"http://[fd12::1]:11434"_s << true;
        QTest::newRow("link local v6") << u"http://[fe80::1]"_s << true;
        QTest::newRow("v4 inside v6") << u"http://[::ffff:192.168.0.2]"_s << true;
        QTest::newRow("public v6") << u"http://[2001:db8::1]"_s << false;
        QTest::newRow("mdns name") << u"http://studio.local:11434"_s << true;
        QTest::newRow("name ending in local") << u"http://evillocal"_s << false;
        QTest::newRow("public plain") << u"http://llm.example.com"_s << false;
        QTest::newRow("public number") << u"http://8.8.8.8"_s << false;
        QTest::newRow("public https") << u"https://llm.example.com"_s << true;
        QTest::newRow("no scheme") << u"localhost:11434"_s << false;
        QTest::newRow("other scheme") << u"ftp://localhost"_s << false;
        QTest::newRow("words") << u"my server"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("password in it") << u"https://me:secret@llm.example.com"_s << false;
    }
    void plainHttpOnlyStaysAtHome()
    {
        QFETCH(QString, address);
        QFETCH(bool, usable);
        QCOMPARE(!ModelServer::addressProblem(address).has_value(), usable);
    }

    void profileKeepsTheChoice()
    {
        // Written before the choice existed: decodes as it was, sorting with Claude.
        const QJsonObject older = QJsonDocument::fromJson(R"({"onboarded": true, "projects": [], "renameFiles": true,
            "keepInstallers": false, "autoTidy": false, "homeBase": "/h/Documents", "scanFolders": [],
            "model": "claude-haiku-5-5"})")
                                      .object();
        const std::optional<Profile> decoded = Profile::fromJson(older);
        QVERIFY(decoded);
        QCOMPARE(decoded->sortWith, SortWith::claude);
        QCOMPARE(decoded->sortingModel(), u"claude-haiku-5-5"_s);

        Profile own = *decoded;
        own.sortWith = SortWith::ownServer;
        own.server = serverAt(QUrl(u"http://localhost:11434"_s));
        own.server.carefulModel = u"big"_s;
        own.server.inFlight = 4;
        own.server.acceptsImages = false;
        QCOMPARE(Profile::fromJson(own.toJson()), own);
        own.model = Profile::kCarefulModel.toString();
        QCOMPARE(own.sortingModel(), u"big"_s);

        // A hand-edited file: a choice it does not know sorts with Claude; a wild number is held in range.
        QJsonObject edited = own.toJson();
        edited.insert("sortWith"_L1, u"elsewhere"_s);
        QJsonObject server = edited.value("server"_L1).toObject();
        server.insert("inFlight"_L1, 99);
        server.insert("acceptsImages"_L1, u"yes"_s);
        edited.insert("server"_L1, server);
        const std::optional<Profile> odd = Profile::fromJson(edited);
        QVERIFY(odd);
        QCOMPARE(odd->sortWith, SortWith::claude);
        QCOMPARE(odd->server.inFlight, ModelServer::kMaxInFlight);
        QCOMPARE(odd->server.acceptsImages, std::nullopt);
    }

    void eachKeyKeepsTheOther()
    {
        TempHome home;
        QVERIFY(!Store::saveKey(u"sk-claude"_s));
        QVERIFY(!Store::saveKey(u"server-secret"_s, Store::KeyFor::server));
        QCOMPARE(Store::loadKey(), u"sk-claude"_s);
        QVERIFY(!Store::saveKey(u"sk-claude-2"_s));
        QCOMPARE(Store::loadKey(Store::KeyFor::server), u"server-secret"_s);
        QCOMPARE(Store::loadKey(), u"sk-claude-2"_s);
    }

    void keyHeadersFollowTheKey()
    {
        FakeClaudeServer fake;
        fake.setLocalMode({});
        const ModelServer server = serverAt(fake.url());
        QCOMPARE(errorText(ping(server)), u"<ok>"_s);
        QCOMPARE(errorText(ping(server, u"s3cret"_s)), u"<ok>"_s);
        const QList<FakeClaudeServer::Request> sent = fake.requests();
        QVERIFY(!sent[0].headers.contains("x-api-key"));
        QVERIFY(!sent[0].headers.contains("authorization"));
        QCOMPARE(sent[1].headers.value("x-api-key"), "s3cret");
        QCOMPARE(sent[1].headers.value("authorization"), "Bearer s3cret");
        // Nothing a server of one's own answers is priced, though the calls are counted.
        QCOMPARE(Usage::shared().runUSD(), 0.0);
        QCOMPARE(Usage::shared().runCalls(), 2);
    }

    void failuresNameTheServer_data()
    {
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown model") << false << u"x"_s
                                       << u"Your model server refused the request (error 404): model 'x' not found."_s;
        QTest::newRow("unknown model, html page")
            << true << u"x"_s << u"Your model server refused the request (error 404)."_s;
    }
    void failuresNameTheServer()
    {
        QFETCH(bool, html);
        QFETCH(QString, model);
        QFETCH(QString, expected);
        FakeClaudeServer fake;
        FakeClaudeServer::LocalMode mode;
        mode.htmlErrors = html;
        fake.setLocalMode(mode);
        QCOMPARE(errorText(ping(serverAt(fake.url(), model))), expected);
    }

    void unreachableAndRedirectedServersAreSaidSo()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        qunsetenv("BRINDLOW_API_URL");
        QCOMPARE(errorText(ping(serverAt(QUrl(u"http://127.0.0.1:%1"_s.arg(port))))),
                 u"Couldn't reach your model server at 127.0.0.1:%1. Check that it is running."_s.arg(port));

        // The key must not follow a redirect to wherever it points.
        FakeClaudeServer fake;
        fake.setLocalMode({});
        FakeClaudeServer::Response moved {307, {}, 0};
        fake.enqueue(moved);
        const ClaudeAPI::Result redirected = ping(serverAt(fake.url()), u"s3cret"_s);
        QVERIFY(!isSuccess(redirected));
        QCOMPARE(fake.requestCount(), 1);

        // A web page where the answer should be.
        fake.enqueue({200, "<html>welcome</html>", 0, "text/html"});
        QVERIFY(errorText(ping(serverAt(fake.url()))).startsWith(u"Your model server's answer could not be read"));
    }

    void connectionTestLearnsModelsAndImages()
    {
        FakeClaudeServer fake;
        FakeClaudeServer::LocalMode mode;
        mode.models = {u"local-sorter"_s, u"local-thinker"_s};
        mode.refuseImages = true;
        fake.setLocalMode(mode);
        fake.setHandler([](const FakeClaudeServer::Request&) { return FakeClaudeServer::reply(u"OK"_s); });
        TestClock clock;
        ServerCheck::Result result = ServerCheck::run(serverAt(fake.url()), QString(), &clock);
        QCOMPARE(result.failure, std::nullopt);
        QCOMPARE(result.models, mode.models);
        QCOMPARE(result.acceptsImages, false);

        mode.refuseImages = false;
        fake.setLocalMode(mode);
        QCOMPARE(ServerCheck::run(serverAt(fake.url()), QString(), &clock).acceptsImages, true);

        const ServerCheck::Result unknown = ServerCheck::run(serverAt(fake.url(), u"missing"_s), QString(), &clock);
        QCOMPARE(unknown.failure, u"Your model server refused the request (error 404): model 'missing' not found."_s);
        QCOMPARE(ServerCheck::run(serverAt(QUrl(u"http://8.8.8.8"_s)), QString(), &clock).failure.has_value(), true);
    }

    void refusedImagesGoAsTextAndEveryItemIsAnswered()
    {
        FakeClaudeServer::LocalMode mode;
        mode.refuseImages = true;
        Fixture f(mode);
        f.profile.server.acceptsImages = false;
        f.server.setHandler(FakeClaudeServer::sorting(library));
        f.add(30, FileKind::image);
        f.add(5, FileKind::doc);
        const Decisions decided = std::get<Decisions>(f.classifier().firstPass(f.items, {}));
        QCOMPARE(decided.size(), 35);
        for (const Decision& decision : decided)
            QCOMPARE(decision.provenance, Provenance::model);
        for (const FakeClaudeServer::Request& request : f.server.requests())
            QCOMPARE(request.imageCount(), 0);
    }

    void requestsInFlightFollowTheSetting()
    {
        Fixture f;
        f.profile.server.inFlight = 3;
        f.server.setHandler(FakeClaudeServer::sorting(library));
        f.server.setLatency(40);
        f.add(10 * Classifier::kTextJob, FileKind::doc);
        QCOMPARE(std::get<Decisions>(f.classifier().firstPass(f.items, {})).size(), 10 * Classifier::kTextJob);
        QCOMPARE(f.server.maxInFlight(), 3);
    }

    void secondLookOnlyWithASecondModel()
    {
        FakeClaudeServer::LocalMode mode;
        mode.models = {u"local-sorter"_s, u"local-thinker"_s};
        Fixture f(mode);
        f.server.setHandler(FakeClaudeServer::sorting(unsure));
        f.add(5, FileKind::doc);
        const Classifier classifier = f.classifier();
        const Decisions first = std::get<Decisions>(classifier.firstPass(f.items, {}));
        const int asked = f.server.requestCount();
        QCOMPARE(classifier.secondLook(f.items, first), first);
        QCOMPARE(f.server.requestCount(), asked);

        f.profile.server.secondModel = u"local-thinker"_s;
        f.server.setHandler(FakeClaudeServer::sorting(library));
        const Decisions second = f.classifier().secondLook(f.items, first);
        QCOMPARE(second.value(0).provenance, Provenance::secondLook);
        QCOMPARE(f.server.requests().last().json().value("model"_L1).toString(), u"local-thinker"_s);
    }
};

QTEST_MAIN(TestModelServer)
#include "tst_model_server.moc"
