#include "PostgresPlayerStore.h"
#include "LogCapture.h"
#include "PgConnection.h"
#include "PostgresServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

namespace server {
namespace {

using namespace std::chrono_literals;
using Saving = PostgresPlayerStore::Saving;

PlayerState aGame(std::string key = "player \"7\" \xC3\xA9'; --")
{
    PlayerState player;
    player.key = std::move(key);
    player.level = 2;
    player.saved = 1;
    player.score = 9;
    player.total = 11;
    player.position = { -33.858771123456789, 151.20159612345678 };
    player.lastMoved = 1765000000.123456;
    player.coins
        = { { "c2-1", { 0.1 + 0.2, -1e-300 } }, { "c2-3", { 89.99999999999999, -179.99999999999997 } } };
    player.princesses = { { "p2-2", { 51.507400000000004, -0.1278 } } };
    return player;
}

PostgresPlayerStore::Deadline soon()
{
    return std::chrono::steady_clock::now() + 2s;
}

PostgresPlayerStore::Loaded load(PostgresPlayerStore& store, std::string_view key)
{
    auto loaded = std::make_shared<std::promise<PostgresPlayerStore::Loaded>>();
    store.load(
        key, soon(), [loaded](PostgresPlayerStore::Loaded game) { loaded->set_value(std::move(game)); });
    return loaded->get_future().get();
}

Saving save(PostgresPlayerStore& store, const PlayerState& player, long long version)
{
    auto saved = std::make_shared<std::promise<Saving>>();
    store.save(player, version, soon(), [saved](Saving saving) { saved->set_value(saving); });
    return saved->get_future().get();
}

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

TEST_F(PostgresPlayerStoreTest, GamesComeBackExactlyAndEachSaveRaisesTheVersion)
{
    auto store = open();
    ASSERT_NE(store, nullptr);
    const auto none = load(*store, aGame().key);
    EXPECT_TRUE(none.ok);
    EXPECT_FALSE(none.player);
    ASSERT_EQ(save(*store, aGame(), 0), Saving::Committed);
    const auto first = load(*store, aGame().key);
    ASSERT_TRUE(first.player);
    EXPECT_EQ(*first.player, aGame());
    EXPECT_EQ(first.version, 1);

    PlayerState later = aGame();
    later.score = 10;
    later.coins.pop_back();
    ASSERT_EQ(save(*store, later, first.version), Saving::Committed);
    const auto second = load(*store, later.key);
    EXPECT_EQ(*second.player, later);
    EXPECT_EQ(second.version, 2);
    EXPECT_EQ(store->playerCount(), 1);
}

// Two servers play one player at once: the second save, played on a game that is no longer the
// stored one, must not overwrite the first.
TEST_F(PostgresPlayerStoreTest, ASavePlayedOnAnOlderGameIsAConflictAndWritesNothing)
{
    auto one = open();
    auto other = open();
    ASSERT_TRUE(one && other);
    PlayerState game = aGame();
    EXPECT_EQ(save(*one, game, 0), Saving::Committed);
    EXPECT_EQ(save(*other, game, 0), Saving::Conflict) << "two first games";
    const auto loadedByOne = load(*one, game.key);
    const auto loadedByOther = load(*other, game.key);
    game.score = 100;
    EXPECT_EQ(save(*one, game, loadedByOne.version), Saving::Committed);
    game.score = 200;
    EXPECT_EQ(save(*other, game, loadedByOther.version), Saving::Conflict);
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

// Regression in the file store: a row that could not be read answered 503 for ever.
TEST_F(PostgresPlayerStoreTest, ADamagedGameIsSetAsideAndThePlayerBeginsAgain)
{
    auto store = open();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(save(*store, aGame("k"), 0), Saving::Committed);
    run("UPDATE players SET coins = '[[\"c\", 1]' WHERE key = 'k'");
    const auto loaded = load(*store, "k");
    EXPECT_TRUE(loaded.ok);
    EXPECT_FALSE(loaded.player);
    EXPECT_EQ(run("SELECT coins FROM damaged_players WHERE key = 'k'"), "[[\"c\", 1]");
    EXPECT_EQ(save(*store, aGame("k"), 0), Saving::Committed);
    EXPECT_TRUE(logged("players database: the game of player 8254c329a928 is damaged"));
}

TEST_F(PostgresPlayerStoreTest, ADatabaseLostMidPlayFailsRequestsAtOnceUntilItIsBack)
{
    auto store = open();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(save(*store, aGame("k"), 0), Saving::Committed);
    postgres.stop();
    EXPECT_FALSE(load(*store, "k").ok);
    EXPECT_EQ(save(*store, aGame("k"), 1), Saving::Failed);
    postgres.start();
    // The pool tries again after its pause; until then requests fail at once.
    PostgresPlayerStore::Loaded loaded;
    for (int attempt = 0; attempt < 100 && !loaded.ok; ++attempt) {
        loaded = load(*store, "k");
        if (!loaded.ok)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.version, 1) << "nothing half-applied";
    EXPECT_TRUE(logged("players database: cannot reach postgresql://127.0.0.1:"));
    EXPECT_TRUE(logged("answers again"));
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
