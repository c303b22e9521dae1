/*
 * Holds the SQL text that creates the application's SQLite tables and indexes, as two constants
 * handed out by two accessor functions. Nothing here opens or changes a database: the text takes
 * effect when a caller runs it. The tables must be created first, because CREATE INDEX fails when
 * its table is absent. Both texts can be run again on an existing file, since IF NOT EXISTS skips
 * a name already present. That skip goes by name alone, so an edited definition shapes new files,
 * while a file that already has the table or index keeps its old form.
 */
#include "db/schema.h"

namespace zelvora::db {

namespace {

constexpr std::string_view TABLES_SQL = R"SQL(
CREATE TABLE IF NOT EXISTS schema_version (
    version INTEGER NOT NULL,
    applied_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS customers (
    id TEXT PRIMARY KEY,
    customerCode TEXT NOT NULL,
    customerType TEXT NOT NULL DEFAULT 'individual',
    name TEXT NOT NULL,
    companyName TEXT,
    contactPerson TEXT,
    mobile TEXT NOT NULL,
    whatsappNumber TEXT,
    email TEXT,
    secondaryPhone TEXT,
    country TEXT,
    city TEXT,
    address TEXT,
    website TEXT,
    facebook TEXT,
    instagram TEXT,
    preferredContactChannel TEXT NOT NULL DEFAULT 'phone',
    customerSource TEXT,
    status TEXT NOT NULL DEFAULT 'active',
    notes TEXT,
    additionalDescription TEXT,
    createdAt TEXT NOT NULL,
    updatedAt TEXT NOT NULL,
    archivedAt TEXT
);

CREATE TABLE IF NOT EXISTS serviceCategories (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    description TEXT,
    createdAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS serviceDefinitions (
    id TEXT PRIMARY KEY,
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    categoryId TEXT NOT NULL,
    description TEXT,
    deliveryType TEXT NOT NULL DEFAULT 'one_time',
    billingType TEXT NOT NULL DEFAULT 'fixed',
    defaultDurationValue INTEGER NOT NULL DEFAULT 1,
    defaultDurationUnit TEXT NOT NULL DEFAULT 'month',
    renewable INTEGER DEFAULT 0,
    defaultStatus TEXT NOT NULL DEFAULT 'active',
    notes TEXT,
    active INTEGER DEFAULT 1,
    customFields TEXT DEFAULT '[]',
    createdAt TEXT NOT NULL,
    updatedAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS customerServices (
    id TEXT PRIMARY KEY,
    customerId TEXT NOT NULL,
    serviceDefinitionId TEXT NOT NULL,
    title TEXT NOT NULL,
    description TEXT,
    orderDate TEXT NOT NULL,
    startDate TEXT NOT NULL,
    expectedDeliveryDate TEXT,
    endDate TEXT,
    status TEXT NOT NULL DEFAULT 'active',
    renewalStatus TEXT NOT NULL DEFAULT 'pending',
    renewable INTEGER DEFAULT 0,
    assignedEmployeeName TEXT,
    requirements TEXT,
    agreementTerms TEXT,
    internalNotes TEXT,
    customFieldValues TEXT DEFAULT '{}',
    createdAt TEXT NOT NULL,
    updatedAt TEXT NOT NULL,
    archivedAt TEXT
);

CREATE TABLE IF NOT EXISTS serviceCycles (
    id TEXT PRIMARY KEY,
    customerServiceId TEXT NOT NULL,
    cycleNumber INTEGER NOT NULL,
    startDate TEXT NOT NULL,
    endDate TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'active',
    renewalDecision TEXT NOT NULL DEFAULT 'pending',
    previousCycleId TEXT,
    notes TEXT,
    createdAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS tasks (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    description TEXT,
    customerId TEXT NOT NULL,
    customerServiceId TEXT,
    serviceCycleId TEXT,
    priority TEXT NOT NULL DEFAULT 'normal',
    status TEXT NOT NULL DEFAULT 'new',
    progress INTEGER NOT NULL DEFAULT 0,
    startDate TEXT NOT NULL,
    dueDate TEXT NOT NULL,
    completedAt TEXT,
    checklist TEXT DEFAULT '[]',
    recurring INTEGER DEFAULT 0,
    recurrenceRule TEXT,
    reminderDate TEXT,
    notes TEXT,
    assignedEmployeeName TEXT,
    createdAt TEXT NOT NULL,
    updatedAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS currencies (
    id TEXT PRIMARY KEY,
    code TEXT NOT NULL UNIQUE,
    nameArabic TEXT NOT NULL,
    nameEnglish TEXT NOT NULL,
    symbol TEXT NOT NULL,
    precision INTEGER NOT NULL DEFAULT 2,
    active INTEGER DEFAULT 1,
    isDefault INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS financialObligations (
    id TEXT PRIMARY KEY,
    customerId TEXT NOT NULL,
    customerServiceId TEXT,
    serviceCycleId TEXT,
    type TEXT NOT NULL,
    description TEXT NOT NULL,
    amountMinor INTEGER NOT NULL,
    currencyCode TEXT NOT NULL,
    issueDate TEXT NOT NULL,
    dueDate TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'pending',
    notes TEXT,
    createdAt TEXT NOT NULL,
    updatedAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS paymentsReceived (
    id TEXT PRIMARY KEY,
    customerId TEXT NOT NULL,
    paymentDate TEXT NOT NULL,
    amountMinor INTEGER NOT NULL,
    currencyCode TEXT NOT NULL,
    paymentMethod TEXT NOT NULL,
    referenceNumber TEXT,
    notes TEXT,
    createdAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS paymentAllocations (
    id TEXT PRIMARY KEY,
    paymentId TEXT NOT NULL,
    obligationId TEXT NOT NULL,
    allocatedAmountMinor INTEGER NOT NULL,
    allocationDate TEXT,
    createdAt TEXT
);

CREATE TABLE IF NOT EXISTS companyPayables (
    id TEXT PRIMARY KEY,
    payeeName TEXT NOT NULL,
    category TEXT NOT NULL,
    customerId TEXT,
    customerServiceId TEXT,
    description TEXT NOT NULL,
    amountMinor INTEGER NOT NULL,
    currencyCode TEXT NOT NULL,
    issueDate TEXT NOT NULL,
    dueDate TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'pending',
    notes TEXT,
    createdAt TEXT NOT NULL,
    updatedAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS paymentsMade (
    id TEXT PRIMARY KEY,
    payableId TEXT NOT NULL,
    paymentDate TEXT NOT NULL,
    amountMinor INTEGER NOT NULL,
    currencyCode TEXT NOT NULL,
    paymentMethod TEXT NOT NULL,
    referenceNumber TEXT,
    notes TEXT,
    createdAt TEXT
);

CREATE TABLE IF NOT EXISTS notificationRules (
    id TEXT PRIMARY KEY,
    entityType TEXT NOT NULL,
    eventType TEXT NOT NULL,
    daysOffset INTEGER NOT NULL,
    priority TEXT NOT NULL DEFAULT 'normal',
    active INTEGER DEFAULT 1,
    messageTemplateId TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS notificationInstances (
    id TEXT PRIMARY KEY,
    uniqueKey TEXT NOT NULL UNIQUE,
    ruleId TEXT,
    entityType TEXT NOT NULL,
    entityId TEXT NOT NULL,
    entityLabel TEXT NOT NULL,
    title TEXT NOT NULL,
    message TEXT NOT NULL,
    dueDate TEXT NOT NULL,
    priority TEXT NOT NULL DEFAULT 'normal',
    status TEXT NOT NULL DEFAULT 'new',
    createdAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS messageTemplates (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    subject TEXT,
    body TEXT NOT NULL,
    createdAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS communicationLogs (
    id TEXT PRIMARY KEY,
    customerId TEXT NOT NULL,
    customerServiceId TEXT,
    notificationId TEXT,
    channel TEXT NOT NULL,
    direction TEXT NOT NULL DEFAULT 'outbound',
    subject TEXT,
    message TEXT NOT NULL,
    communicationDate TEXT NOT NULL,
    result TEXT NOT NULL,
    nextFollowUpDate TEXT,
    notes TEXT,
    createdAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS auditLogs (
    id TEXT PRIMARY KEY,
    action TEXT NOT NULL,
    entityType TEXT NOT NULL,
    entityId TEXT NOT NULL,
    entityLabel TEXT NOT NULL,
    previousData TEXT,
    newData TEXT,
    timestamp TEXT NOT NULL,
    notes TEXT
);

CREATE TABLE IF NOT EXISTS exchangeRateHistory (
    id TEXT PRIMARY KEY,
    baseCurrency TEXT NOT NULL DEFAULT 'USD',
    targetCurrency TEXT NOT NULL,
    rate REAL NOT NULL,
    effectiveDate TEXT NOT NULL,
    source TEXT DEFAULT 'manual',
    notes TEXT,
    createdAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS users (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    pin_hash TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'reception',
    active INTEGER DEFAULT 1,
    createdAt TEXT NOT NULL,
    updatedAt TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS application_settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
)SQL";

// None of these is UNIQUE, so they speed up lookups and do not reject rows. SQLite uses a
// multi-column index from its leftmost column onwards: idx_tasks_composite helps a search by
// customerId, or by customerId and customerServiceId, but not a plain search by dueDate, which is
// why dueDate has an index of its own. The column order inside a composite index therefore matters
// as much as the columns. Each index also costs work on writes: inserting one task updates the
// five indexes on tasks listed here as well as the table, so add one only for a query that needs
// it.
constexpr std::string_view INDEXES_SQL = R"SQL(
CREATE INDEX IF NOT EXISTS idx_customers_customerCode_status ON customers(customerCode, status);
CREATE INDEX IF NOT EXISTS idx_customerServices_customerId ON customerServices(customerId);
CREATE INDEX IF NOT EXISTS idx_customerServices_serviceDefinitionId ON customerServices(serviceDefinitionId);
CREATE INDEX IF NOT EXISTS idx_customerServices_status ON customerServices(status);
CREATE INDEX IF NOT EXISTS idx_customerServices_endDate ON customerServices(endDate);
CREATE INDEX IF NOT EXISTS idx_customerServices_composite ON customerServices(customerId, serviceDefinitionId, status, endDate);
CREATE INDEX IF NOT EXISTS idx_serviceCycles_customerServiceId ON serviceCycles(customerServiceId);
CREATE INDEX IF NOT EXISTS idx_tasks_customerId ON tasks(customerId);
CREATE INDEX IF NOT EXISTS idx_tasks_customerServiceId ON tasks(customerServiceId);
CREATE INDEX IF NOT EXISTS idx_tasks_status ON tasks(status);
CREATE INDEX IF NOT EXISTS idx_tasks_dueDate ON tasks(dueDate);
CREATE INDEX IF NOT EXISTS idx_tasks_composite ON tasks(customerId, customerServiceId, status, dueDate);
CREATE INDEX IF NOT EXISTS idx_financialObligations_customerId ON financialObligations(customerId);
CREATE INDEX IF NOT EXISTS idx_financialObligations_status ON financialObligations(status);
CREATE INDEX IF NOT EXISTS idx_financialObligations_dueDate ON financialObligations(dueDate);
CREATE INDEX IF NOT EXISTS idx_financialObligations_currencyCode ON financialObligations(currencyCode);
CREATE INDEX IF NOT EXISTS idx_financialObligations_composite ON financialObligations(customerId, status, dueDate, currencyCode);
CREATE INDEX IF NOT EXISTS idx_paymentsReceived_customerId ON paymentsReceived(customerId);
CREATE INDEX IF NOT EXISTS idx_paymentAllocations_paymentId ON paymentAllocations(paymentId);
CREATE INDEX IF NOT EXISTS idx_paymentAllocations_obligationId ON paymentAllocations(obligationId);
CREATE INDEX IF NOT EXISTS idx_companyPayables_status ON companyPayables(status);
CREATE INDEX IF NOT EXISTS idx_companyPayables_dueDate ON companyPayables(dueDate);
CREATE INDEX IF NOT EXISTS idx_companyPayables_currencyCode ON companyPayables(currencyCode);
CREATE INDEX IF NOT EXISTS idx_paymentsMade_payableId ON paymentsMade(payableId);
CREATE INDEX IF NOT EXISTS idx_notificationInstances_uniqueKey ON notificationInstances(uniqueKey);
CREATE INDEX IF NOT EXISTS idx_notificationInstances_status ON notificationInstances(status);
CREATE INDEX IF NOT EXISTS idx_notificationInstances_composite ON notificationInstances(uniqueKey, status);
CREATE INDEX IF NOT EXISTS idx_communicationLogs_customerId ON communicationLogs(customerId);
CREATE INDEX IF NOT EXISTS idx_auditLogs_action ON auditLogs(action);
CREATE INDEX IF NOT EXISTS idx_auditLogs_timestamp ON auditLogs(timestamp);
CREATE INDEX IF NOT EXISTS idx_exchangeRateHistory_pair ON exchangeRateHistory(baseCurrency, targetCurrency);
CREATE INDEX IF NOT EXISTS idx_exchangeRateHistory_date ON exchangeRateHistory(effectiveDate);
)SQL";

}  // namespace

// The view points at a constant, so it stays valid for the whole run. It holds many statements, so
// it needs a runner that works through the full text, as sqlite3_exec does; sqlite3_prepare_v2
// compiles just the first. A DEFAULT applies when an insert leaves the column out, not when it
// passes NULL: users.active given NULL stores NULL, and a test such as active = 1 then skips that
// user. Dates are TEXT and compare by characters, so '2024-09-30' sorts before '2024-10-01' only
// because the year comes first and the parts are zero-padded.
std::string_view schema_tables_sql() { return TABLES_SQL; }

// On an older file, run this after the migrations that add any column named in it, since SQLite
// refuses an index on a column the table lacks. To change which columns an existing index covers,
// use a new name or drop the old index first: with the same name, IF NOT EXISTS keeps the old
// index and reports success. Index names share one namespace across the database, so two tables
// cannot both have an index called idx_status; putting the table name into each index name avoids
// such a clash. The view refers to constant storage and needs no release.
std::string_view schema_indexes_sql() { return INDEXES_SQL; }

}  // namespace zelvora::db
