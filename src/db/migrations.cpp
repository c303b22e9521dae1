// Column migrations, the PIN-hash migration, the schema-version row and the
// seed rows: the part of init_db that brings any file up to the current layout.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "db/database.h"
#include "db/recovery.h"
#include "db/schema.h"
#include "db/settings.h"
#include "db/statement.h"
#include "db/timestamps.h"

namespace zelvora::db {

Result<void> add_column_if_missing(sqlite3* db, std::string_view table, std::string_view column,
                                   std::string_view type) {
    const std::string t(table);
    auto prepared = Statement::prepare(db, "PRAGMA table_info(" + t + ")");
    if (!prepared) return fail("Failed to prepare table_info for " + t + ": " + prepared.error());
    Statement& info = prepared.value();
    bool found = false;
    int rc;
    // Reads on to the end even after a match, so that rc tells a finished list from a broken one.
    while ((rc = info.step()) == SQLITE_ROW) {
        // Field 1 of a table_info row is the column name.
        const unsigned char* name = sqlite3_column_text(info.get(), 1);
        if (name && std::string_view(reinterpret_cast<const char*>(name),
                                      static_cast<std::size_t>(sqlite3_column_bytes(info.get(), 1))) == column)
            found = true;
    }
    // A list cut short by an error could hide an existing column, so it must not lead to the ALTER
    // below.
    if (rc != SQLITE_DONE) return fail("Failed to query table_info for " + t + ": " + last_error(db));
    if (found) return {};
    const std::string c(column);
    if (auto added = execute_script(db, "ALTER TABLE " + t + " ADD COLUMN " + c + " " + std::string(type) + ";");
        !added)
        return fail("Failed to add column " + t + "." + c + ": " + added.error());
    return {};
}

namespace {

// Fields are table, column, SQL type and whether a failure stops start-up work in
// run_column_migrations. The types carry no default or NOT NULL, so rows that exist when a column
// is added read NULL in it.
constexpr ColumnMigration kColumnMigrations[] = {
    {"currencies", "exchangeRateUsd", "REAL", true},
    {"financialObligations", "exchangeRate", "REAL", true},
    {"paymentsReceived", "exchangeRate", "REAL", true},
    {"companyPayables", "exchangeRate", "REAL", true},
    {"paymentsMade", "exchangeRate", "REAL", true},
    {"paymentsMade", "createdAt", "TEXT", false},
    {"paymentAllocations", "allocationDate", "TEXT", false},
    {"paymentAllocations", "createdAt", "TEXT", false},
    // The day a stopped subscription was made active again; billing resumes from it.
    {"customerServices", "reactivationDate", "TEXT", true},
};

}  // namespace

// The span points at a constant array of static lifetime, so callers may keep it.
std::span<const ColumnMigration> column_migrations() { return kColumnMigrations; }

// Compares names exactly, including case, and needs no database.
bool added_by_migration(std::string_view table, std::string_view column) {
    for (const auto& m : kColumnMigrations) {
        if (table == m.table && column == m.column) return true;
    }
    return false;
}

// Works through the table in order. A failed fatal entry returns at once and leaves the later ones
// untried, while a failed optional one is logged and passed over: paymentsMade.createdAt may fail
// and paymentAllocations is still tried. A repeated run skips the columns already present.
Result<void> run_column_migrations(sqlite3* db) {
    for (const auto& m : kColumnMigrations) {
        auto added = add_column_if_missing(db, m.table, m.column, m.type);
        if (added) continue;
        if (m.fatal) return added;
        logger()->warn("Migration {}.{} failed (ignored): {}", m.table, m.column, added.error());
    }
    return {};
}

// Replaces PINs stored as plain text with their hashes, and records a marker setting so that later
// runs return at once. Only the marker's presence counts, not its value.
Result<void> run_pin_hash_migration(sqlite3* db) {
    if (get_setting(db, "mig_pin_hash_v1")) return {};
    auto prepared = Statement::prepare(db, "SELECT id, pin_hash FROM users");
    if (!prepared) return fail("Failed to prepare users select: " + prepared.error());
    Statement& select = prepared.value();

    // Read everything before changing anything.
    std::vector<std::pair<std::string, std::string>> rows;
    int rc;
    while ((rc = select.step()) == SQLITE_ROW) {
        sqlite3_stmt* s = select.get();
        // Rows whose id or pin_hash is not text, NULL included, are left untouched; this also
        // means the text pointers read below belong to real text values.
        if (sqlite3_column_type(s, 0) != SQLITE_TEXT || sqlite3_column_type(s, 1) != SQLITE_TEXT) continue;
        // Takes the byte length from SQLite rather than stopping at the first zero byte, and
        // copies, because the column's memory is only valid until the next step.
        auto text = [s](int col) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                               static_cast<std::size_t>(sqlite3_column_bytes(s, col)));
        };
        rows.emplace_back(text(0), text(1));
    }
    // Leaves before any update and before the marker is set, so the next run starts over.
    if (rc != SQLITE_DONE) return fail("Failed to query users: " + last_error(db));
    // Lets go of the read on users before the same table is updated.
    select = Statement();

    // Values that already are hashes are skipped as well: hashing one again would leave something
    // the PIN no longer matches.
    for (const auto& [id, stored] : rows) {
        // An empty hash means "no PIN chosen yet", not a PIN to hash.
        if (stored.empty() || is_pin_hash(stored)) continue;
        (void)execute(db, "UPDATE users SET pin_hash = ?1 WHERE id = ?2", {hash_pin(stored), id});
    }
    (void)set_setting(db, "mig_pin_hash_v1", "done");
    return {};
}

// Writes version 1 with the current time only into an empty table; when a row exists, whatever its
// version, nothing changes.
Result<void> ensure_schema_version(sqlite3* db) {
    auto count = query_int(db, "SELECT COUNT(*) FROM schema_version");
    if (!count) return fail("Failed to check schema_version: " + count.error());
    if (count.value() != 0) return {};
    auto inserted = execute(db, "INSERT INTO schema_version (version, applied_at) VALUES (?1, ?2)",
                            {std::int64_t{1}, rfc3339_utc_now()});
    if (!inserted) return fail("Failed to insert schema version: " + inserted.error());
    return {};
}

namespace {

// Gives the hash of the PIN from the environment, or an empty string, meaning no PIN chosen yet,
// unless it is exactly four ASCII digits. "0042" is accepted; "12345" and "12a4" are not.
std::string first_owner_pin_hash() {
    const char* pin = std::getenv(FIRST_OWNER_PIN_ENV);
    if (!pin) return "";
    const std::string_view text(pin);
    if (text.size() != 4) return "";
    for (char ch : text)
        if (ch < '0' || ch > '9') return "";
    return hash_pin(text);
}

// Puts a blank line before each paragraph and before the closing. The double-brace placeholders
// stay in the stored text as written.
std::string template_body(std::initializer_list<std::string_view> paragraphs) {
    std::string body = "Dear {{customerName}},";
    for (auto p : paragraphs) {
        body += "\n\n";
        body += p;
    }
    body += "\n\nBest regards,\n{{companyName}}";
    return body;
}

// Filled by position in seed_rules, so the order of the members matters.
struct Rule {
    std::string id;
    std::string entity_type;
    std::string event_type;
    std::int64_t days_offset;
    std::string priority;
    std::string template_id;
};

// Builds nine rules whose ids come from their day counts, such as rule-expiry-30. The ids must
// stay stable, because insert_seed_rows relies on them to recognise rows already there.
std::vector<Rule> seed_rules() {
    std::vector<Rule> rules;
    for (int days : {30, 15, 7, 1, 0}) {
        // 30 and 15 days give low, 7 gives normal, 1 and 0 give high.
        const char* priority = days < 2 ? "high" : days < 8 ? "normal" : "low";
        rules.push_back({"rule-expiry-" + std::to_string(days), "customer_service", "expiry", days, priority,
                         "tpl-service-renewal"});
    }
    for (int days : {3, 0}) {
        rules.push_back({"rule-due-" + std::to_string(days), "financial_obligation", "due", days,
                         days <= 0 ? "high" : "normal", "tpl-obligation-overdue"});
    }
    for (int days : {1, 7}) {
        // The id keeps the positive count while the offset is negated: 7 gives rule-overdue-7 with
        // daysOffset -7.
        rules.push_back({"rule-overdue-" + std::to_string(days), "financial_obligation", "overdue", -days, "urgent",
                         "tpl-obligation-overdue"});
    }
    return rules;
}

}  // namespace

// Uses fixed ids with INSERT OR IGNORE, so a rerun keeps rows that were edited since and puts back
// rows that were deleted. Each result is dropped, so one failed insert does not stop the rest.
void insert_seed_rows(sqlite3* db) {
    // One timestamp serves all rows, so the first user's createdAt and updatedAt are equal.
    const std::string now = rfc3339_utc_now();
    using V = std::vector<SqlValue>;
    using I = std::int64_t;

    const char* currency_sql =
        "INSERT OR IGNORE INTO currencies (id, code, nameArabic, nameEnglish, symbol, precision, active, isDefault) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
    (void)execute(db, currency_sql, V{"cur-usd", "USD", "دولار أمريكي", "US Dollar", "$", I{2}, I{1}, I{1}});
    (void)execute(db, currency_sql, V{"cur-syp", "SYP", "ليرة سورية", "Syrian Pound", "ل.س", I{0}, I{1}, I{0}});

    const char* template_sql =
        "INSERT OR IGNORE INTO messageTemplates (id, name, subject, body, createdAt) VALUES (?1, ?2, ?3, ?4, ?5)";
    // Each head holds id, name and subject, the values for ?1 to ?3; the ids must match the
    // template ids used in seed_rules.
    const std::vector<std::pair<V, std::string>> templates = {
        {V{"tpl-service-renewal", "Service Renewal Reminder", "Service Renewal: {{serviceName}}"},
         template_body({"This is a reminder that your service \"{{serviceName}}\" is due for renewal on "
                        "{{renewalDate}}.",
                        "Please contact us at your earliest convenience."})},
        {V{"tpl-payment-receipt", "Payment Receipt", "Payment Receipt #{{paymentId}}"},
         template_body({"Thank you for your payment of {{amount}} {{currency}} received on {{paymentDate}}.",
                        "Reference: {{reference}}"})},
        {V{"tpl-obligation-overdue", "Obligation Overdue Notice", "Overdue Notice: {{obligationType}}"},
         template_body({"This is a notice that your obligation \"{{obligationType}}\" in the amount of {{amount}} "
                        "{{currency}} was due on {{dueDate}} and is now overdue.",
                        "Please settle this at your earliest convenience."})},
        {V{"tpl-task-reminder", "Task Reminder", "Task Reminder: {{taskTitle}}"},
         template_body({"This is a reminder regarding the task \"{{taskTitle}}\" due on {{dueDate}}.",
                        "{{description}}"})},
        {V{"tpl-welcome", "Welcome Message", "Welcome to {{companyName}}"},
         template_body({"Welcome! We are pleased to have you as a customer.",
                        "Your customer code is: {{customerCode}}",
                        "If you have any questions, please do not hesitate to contact us."})},
    };
    // The body and the timestamp are appended to a copy of the head as ?4 and ?5, so their order
    // must follow the column list.
    for (const auto& [head, body] : templates) {
        V values = head;
        values.emplace_back(body);
        values.emplace_back(now);
        (void)execute(db, template_sql, values);
    }

    const char* rule_sql =
        "INSERT OR IGNORE INTO notificationRules (id, entityType, eventType, daysOffset, priority, active, "
        "messageTemplateId) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
    for (const auto& r : seed_rules())
        (void)execute(db, rule_sql, V{r.id, r.entity_type, r.event_type, r.days_offset, r.priority, I{1}, r.template_id});

    (void)execute(db,
                  "INSERT OR IGNORE INTO users (id, name, pin_hash, role, active, createdAt, updatedAt) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                  V{"user-admin", "مدير النظام", first_owner_pin_hash(), "owner", I{1}, now, now});
}

}  // namespace zelvora::db
