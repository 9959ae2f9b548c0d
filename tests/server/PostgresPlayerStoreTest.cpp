#include "PostgresPlayerStore.h"
#include "LogCapture.h"
#include "PgConnection.h"
#include "PostgresServer.h"
#include "StoreCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

namespace server {
namespace {

using namespace std::chrono_literals;
using namespace server::test;
using Saved = PlayerStore::Saved;

class PostgresPlayerStoreTest : public testing::Test {
protected:
    std::unique_ptr<PostgresPlayerStore> open()
    {
        return PostgresPlayerStore::open(postgres.uri(), [] { return true; });
    }

    std::string run(const std::string& sql)
    {
        std::string failure;
        auto connection = PgConnection::open(postgres.uri(), 5s, 5s, failure);
        const auto result = connection ? connection->run(sql) : std::nullopt;
        return result ? std::string(result->value(0, 0).value_or(""))
                      : failure + (connection ? connection->error() : "");
    }

    // Whether a line logged so far holds `part`.
    bool logged(std::string_view part)
    {
        for (std::string& line : log.take())
            lines.push_back(std::move(line));
        return std::ranges::any_of(
            lines, [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    vantry::test::PostgresServer postgres;
    vantry::test::LogCapture log;
    std::vector<std::string> lines;
};

// Two servers play one player at once: the second save, played on a game that is no longer the
// stored one, must not overwrite the first.
TEST_F(PostgresPlayerStoreTest, ASavePlayedOnAnOlderGameIsStaleAndWritesNothing)
{
    auto one = open();
    auto other = open();
    ASSERT_TRUE(one && other);
    PlayerState game = aGame();
    EXPECT_EQ(save(*one, game, 0), Saved::committed);
    EXPECT_EQ(save(*other, game, 0), Saved::stale) << "two first games";
    const auto loadedByOne = load(*one, game.key);
    const auto loadedByOther = load(*other, game.key);
    game.score = 100;
    EXPECT_EQ(save(*one, game, loadedByOne.basis), Saved::committed);
    game.score = 200;
    EXPECT_EQ(save(*other, game, loadedByOther.basis), Saved::stale);
    EXPECT_EQ(load(*other, game.key).player->score, 100);
}

TEST_F(PostgresPlayerStoreTest, ServersStartingTogetherSetTheTablesUpOnce)
{
    std::vector<std::future<bool>> starts;
    for (int i = 0; i < 4; ++i)
        starts.push_back(std::async(std::launch::async, [this] { return open() != nullptr; }));
    for (auto& start : starts)
        EXPECT_TRUE(start.get());
    EXPECT_EQ(run("SELECT string_agg(version::text, ',') FROM vantry_schema"), "1");

    run("INSERT INTO vantry_schema (version) VALUES (99)");
    EXPECT_EQ(open(), nullptr);
    EXPECT_TRUE(logged("was set up by a newer vantry-server (version 99)"));
}

TEST_F(PostgresPlayerStoreTest, ADatabaseLostMidPlayFailsRequestsAtOnceUntilItIsBack)
{
    auto store = open();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(save(*store, aGame("k"), 0), Saved::committed);
    postgres.stop();
    EXPECT_FALSE(load(*store, "k").ok);
    EXPECT_EQ(save(*store, aGame("k"), 1), Saved::failed);
    postgres.start();
    // The pool tries again after its pause; until then requests fail at once.
    PlayerStore::Loaded loaded;
    for (int attempt = 0; attempt < 100 && !loaded.ok; ++attempt) {
        loaded = load(*store, "k");
        if (!loaded.ok)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.basis, 1) << "nothing half-applied";
    EXPECT_TRUE(logged("players database: cannot reach postgresql://127.0.0.1:"));
    EXPECT_TRUE(logged("answers again"));
}

// Another program holds the player's row: that save fails at the statement time-out, and the others
// go on meanwhile.
TEST_F(PostgresPlayerStoreTest, ASlowDatabaseFailsThatRequestAndServesOthers)
{
    auto store = open();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(save(*store, aGame("held"), 0), Saved::committed);
    std::string failure;
    auto holder = PgConnection::open(postgres.uri(), 5s, 10s, failure);
    ASSERT_TRUE(
        holder && holder->run("BEGIN") && holder->run("SELECT * FROM players WHERE key = 'held' FOR UPDATE"));

    auto held = std::async(std::launch::async, [&] { return save(*store, aGame("held"), 1); });
    EXPECT_EQ(save(*store, aGame("free"), 0), Saved::committed);
    EXPECT_EQ(held.wait_for(0s), std::future_status::timeout) << "the other player did not wait";
    EXPECT_EQ(held.get(), Saved::failed);
    EXPECT_TRUE(logged("canceling statement due to statement timeout"));
    holder->run("ROLLBACK");
    EXPECT_EQ(load(*store, "held").basis, 1u) << "nothing written";
}

TEST_F(PostgresPlayerStoreTest, ADatabaseDownAtStartIsWaitedFor)
{
    postgres.stop();
    int asked = 0;
    // The database comes back while the server waits after its first attempt.
    auto store = PostgresPlayerStore::open(postgres.uri(), [&] {
        if (++asked == 2)
            postgres.start();
        return true;
    });
    EXPECT_NE(store, nullptr);
    EXPECT_TRUE(logged("trying again in 1 s"));
    int attempts = 0;
    EXPECT_EQ(PostgresPlayerStore::open(
                  "postgresql://vantry:secret@127.0.0.1:1/none", [&] { return attempts++ < 1; }),
        nullptr);
    EXPECT_TRUE(logged("cannot reach postgresql://127.0.0.1:1/none: "));
    EXPECT_FALSE(logged("secret")) << "the log never shows a password";
}

} // namespace
} // namespace server
