// Application settings and the connection lock.

#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "db/database.h"
#include "db/db_error.h"
#include "db/settings.h"
#include "db/sql_bridge.h"
#include "db_test_support.h"

namespace zelvora::db {
namespace {

using testing::RawDb;

// Checks that settings are stored and read back as text, when the connection lock turns poisoned,
// and the texts and names given by DbError, the export table list and the logger. Fixture tests
// take a guard from db->lock() and pass its handle to get_setting and set_setting. RawDb opens the
// same file by path to plant or inspect rows, and is used while no guard is held.
class Settings : public testing::DatabaseTest {};

TEST_F(Settings, ReadsWhatWasWritten) {
    auto guard = db->lock();
    ASSERT_TRUE(guard);
    sqlite3* h = guard.value().handle();
    // A missing key reads as nullopt, which stays distinct from the stored empty string checked
    // below.
    EXPECT_EQ(get_setting(h, "company_name"), std::nullopt);
    ASSERT_TRUE(set_setting(h, "company_name", "شركة"));
    EXPECT_EQ(get_setting(h, "company_name"), "شركة");
    ASSERT_TRUE(set_setting(h, "company_phone", ""));
    EXPECT_EQ(get_setting(h, "company_phone"), "");
}

TEST_F(Settings, SecondWriteReplacesTheRow) {
    {
        auto guard = db->lock();
        ASSERT_TRUE(set_setting(guard.value().handle(), "auto_backup_count", "5"));
    }
    // Both writes could fall within the same second, so the row is backdated to make a refreshed
    // timestamp visible. The first guard is released before this other connection writes.
    RawDb(file()).exec("UPDATE application_settings SET updated_at = '2000-01-01 00:00:00' WHERE key = 'auto_backup_count'");
    {
        auto guard = db->lock();
        ASSERT_TRUE(set_setting(guard.value().handle(), "auto_backup_count", "9"));
        EXPECT_EQ(get_setting(guard.value().handle(), "auto_backup_count"), "9");
    }
    RawDb raw(file());
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM application_settings WHERE key = 'auto_backup_count'"), 1);
    auto updated = raw.text("SELECT updated_at FROM application_settings WHERE key = 'auto_backup_count'");
    ASSERT_TRUE(updated);
    // Fixed-width timestamps with the largest unit first sort as text in time order.
    EXPECT_GT(*updated, "2000-01-01 00:00:00");
    EXPECT_EQ(updated->size(), 19u);  // YYYY-MM-DD HH:MM:SS
}

TEST_F(Settings, NumberWrittenThroughTheBridgeReadsAsItsText) {
    // The column is TEXT: the engine stores the number's text, which reads back as text.
    ASSERT_TRUE(db_execute(*db, "INSERT OR REPLACE INTO application_settings (key, value, updated_at) VALUES (?, ?, datetime('now'))",
                           nlohmann::json::array({"news_seen_version", 12})));
    // Taken after db_execute has returned, because the bridge takes the same lock for itself.
    auto guard = db->lock();
    EXPECT_EQ(get_setting(guard.value().handle(), "news_seen_version"), "12");
}

TEST_F(Settings, NonTextValueReadsAsNothing) {
    // TEXT affinity leaves a blob as it is, unlike the number 12 above, so the row exists but
    // holds no text.
    RawDb(file()).exec("INSERT INTO application_settings VALUES ('blob_value', X'00', 'now')");
    auto guard = db->lock();
    EXPECT_EQ(get_setting(guard.value().handle(), "blob_value"), std::nullopt);
}

TEST_F(Settings, FailuresReadAsNothingAndWriteAsTheEnginesText) {
    RawDb(file()).exec("DROP TABLE application_settings");
    auto guard = db->lock();
    sqlite3* h = guard.value().handle();
    // Reading gives nullopt for a failure as well as for a missing key, so the engine's message is
    // checked through set_setting.
    EXPECT_EQ(get_setting(h, "mig_pin_hash_v1"), std::nullopt);
    auto written = set_setting(h, "mig_pin_hash_v1", "done");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "no such table: application_settings");
}

// ---- the lock ----

class Lock : public Settings {};

TEST_F(Lock, EscapingFailurePoisonsForGood) {
    EXPECT_FALSE(db->poisoned());
    poison_for_tests(*db);
    EXPECT_TRUE(db->poisoned());
    // The second round shows that a refused attempt does not clear the poisoned state.
    for (int i = 0; i < 2; ++i) {
        auto again = db->lock();
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), "poisoned lock: another task failed inside");
    }
}

TEST_F(Lock, FailureHandledInsideTheHoldDoesNotPoison) {
    {
        auto guard = db->lock();
        ASSERT_TRUE(guard);
        // Caught before the guard is destroyed, so no exception is in flight when the lock is
        // released.
        try {
            throw std::runtime_error("handled");
        } catch (const std::runtime_error&) {
        }
    }
    try {
        throw std::runtime_error("outside any hold");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(db->poisoned());
    EXPECT_TRUE(db->lock());
}

struct LocksWhileUnwinding {
    Database& db;
    ~LocksWhileUnwinding() {
        auto guard = db.lock();  // taken and released normally while another failure unwinds
    }
};

TEST_F(Lock, HoldTakenDuringAnotherUnwindIsNotBlamed) {
    try {
        // Built before the throw, so its destructor runs between throw and catch. One exception is
        // already in flight when its guard is taken; blaming the hold for it at release would
        // poison the lock.
        LocksWhileUnwinding cleanup{*db};
        throw std::runtime_error("elsewhere");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(db->poisoned());
}

TEST_F(Lock, MovedGuardReleasesOnce) {
    {
        auto guard = db->lock();
        ASSERT_TRUE(guard);
        // The moved-from guard and its successor both end with this scope, yet the lock must be
        // released once.
        Database::Guard moved = std::move(guard.value());
        EXPECT_NE(moved.handle(), nullptr);
    }
    auto next = db->lock();
    EXPECT_TRUE(next);
    EXPECT_FALSE(db->poisoned());
}

TEST(DbError, EachKindRendersItsText) {
    const std::vector<std::pair<DbError, std::string>> cases = {
        {{DbErrorKind::Sqlite, "disk I/O error"}, "SQLite error: disk I/O error"},
        {{DbErrorKind::Json, "unexpected end"}, "JSON error: unexpected end"},
        {{DbErrorKind::Io, "No such file or directory"}, "IO error: No such file or directory"},
        {{DbErrorKind::LockPoisoned, ""}, "Lock poisoned"},
        {{DbErrorKind::Validation, "bad value"}, "Validation error: bad value"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.text(), text);
}

TEST(ExportTables, TwentyApplicationTablesInExportOrder) {
    EXPECT_EQ(EXPORT_TABLES.size(), 20u);
    EXPECT_EQ(EXPORT_TABLES.front(), "customers");
    EXPECT_EQ(EXPORT_TABLES.back(), "application_settings");
    EXPECT_TRUE(is_export_table("paymentsMade"));
    // Lookup goes by exact spelling: paymentsMade is found, PaymentsMade is not.
    EXPECT_FALSE(is_export_table("schema_version"));
    EXPECT_FALSE(is_export_table("PaymentsMade"));
}

TEST(Logger, NamedForTheModuleWithoutSinks) {
    EXPECT_EQ(logger()->name(), "zelvora_lib::db");
    EXPECT_TRUE(logger()->sinks().empty());
}

}  // namespace
}  // namespace zelvora::db
