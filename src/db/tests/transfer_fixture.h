/*
 * Seeds a database for tests that need realistic content in every table. Customers go in through
 * insert_customers, then one SQL script adds a linked set of rows around cust-1: a service with
 * its cycle, a task, an invoice with a payment, a payable with a payment, and logs. Values differ
 * in kind on purpose, so code that copies or converts rows meets text, numbers, NULL and bytes in
 * one pass.
 */
#pragma once
// A database with at least one row in every application table, values of
// every kind included (JSON text, REAL, NULL, BLOB, Arabic text).

#include <string>

#include "backup/tests/backup_test_support.h"

namespace zelvora::testing_support {

// The ids are fixed (cust-1, ob-1, pay-1 and so on), so tests can look rows up by name; the
// function is meant for a database that does not hold them yet.
inline void fill_every_table(db::Database& database) {
    // Has to come first: the script below updates cust-1 and points other rows at it, and an
    // UPDATE that matches no row changes nothing without an error.
    insert_customers(database, 1, 3, "زبون ");
    // Parents come before the rows that refer to them, for example cat-1, def-1, cs-1, cyc-1, so
    // foreign keys hold at each step. Some values look like something they are not: ' [1]' is text
    // with a leading space, '[x]' has brackets but is not JSON, and X'0102FF' is not valid UTF-8.
    // The amounts fit together: pay-1 of 5000 is allocated in full to ob-1 of 12000, leaving 7000
    // open. The raw literal lets the JSON keep its double quotes unescaped.
    exec(database, R"SQL(
UPDATE customers SET email = 'a@example.com', notes = X'0102FF', additionalDescription = ' [1]' WHERE id = 'cust-1';
INSERT INTO serviceCategories (id, name, description, createdAt) VALUES ('cat-1', 'استضافة', NULL, '2026-01-01T00:00:00+00:00');
INSERT INTO serviceDefinitions (id, code, name, categoryId, customFields, createdAt, updatedAt)
  VALUES ('def-1', 'HOST', 'Hosting', 'cat-1', '[{"key":"domain","label":"النطاق","type":"text"}]', '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00');
INSERT INTO customerServices (id, customerId, serviceDefinitionId, title, orderDate, startDate, customFieldValues, createdAt, updatedAt)
  VALUES ('cs-1', 'cust-1', 'def-1', 'Hosting 2026', '2026-01-01', '2026-01-01', '{"domain":"example.sy","b":1}', '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00');
INSERT INTO serviceCycles (id, customerServiceId, cycleNumber, startDate, endDate, createdAt)
  VALUES ('cyc-1', 'cs-1', 1, '2026-01-01', '2026-12-31', '2026-01-01T00:00:00+00:00');
INSERT INTO tasks (id, title, customerId, startDate, dueDate, checklist, createdAt, updatedAt)
  VALUES ('task-1', 'Set up', 'cust-1', '2026-01-01', '2026-01-05', '[{"id":"c1","done":false,"text":"DNS"}]', '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00');
UPDATE currencies SET exchangeRateUsd = 13000.5 WHERE code = 'SYP';
INSERT INTO financialObligations (id, customerId, type, description, amountMinor, currencyCode, issueDate, dueDate, createdAt, updatedAt, exchangeRate)
  VALUES ('ob-1', 'cust-1', 'invoice', 'Hosting', 12000, 'USD', '2026-01-01', '2026-01-15', '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00', 1.0);
INSERT INTO paymentsReceived (id, customerId, paymentDate, amountMinor, currencyCode, paymentMethod, createdAt, exchangeRate)
  VALUES ('pay-1', 'cust-1', '2026-01-10', 5000, 'USD', 'cash', '2026-01-10T00:00:00+00:00', 1.0);
INSERT INTO paymentAllocations (id, paymentId, obligationId, allocatedAmountMinor, allocationDate, createdAt)
  VALUES ('alloc-1', 'pay-1', 'ob-1', 5000, '2026-01-10', NULL);
INSERT INTO companyPayables (id, payeeName, category, description, amountMinor, currencyCode, issueDate, dueDate, createdAt, updatedAt)
  VALUES ('cp-1', 'مزود', 'hosting', 'Server', 2500000, 'SYP', '2026-01-01', '2026-02-01', '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00');
INSERT INTO paymentsMade (id, payableId, paymentDate, amountMinor, currencyCode, paymentMethod, exchangeRate)
  VALUES ('pm-1', 'cp-1', '2026-01-20', 1000000, 'SYP', 'transfer', 13000.5);
INSERT INTO notificationInstances (id, uniqueKey, entityType, entityId, entityLabel, title, message, dueDate, createdAt)
  VALUES ('ni-1', 'rule-due-3:ob-1', 'financial_obligation', 'ob-1', 'Hosting', 'Due soon', 'Pay please', '2026-01-15', '2026-01-12T00:00:00+00:00');
INSERT INTO communicationLogs (id, customerId, channel, message, communicationDate, result, createdAt)
  VALUES ('log-1', 'cust-1', 'whatsapp', 'مرحبا', '2026-01-12', 'sent', '2026-01-12T00:00:00+00:00');
INSERT INTO auditLogs (id, action, entityType, entityId, entityLabel, previousData, newData, timestamp)
  VALUES ('audit-1', 'update', 'customer', 'cust-1', 'زبون 1', '{"name":"old","tags":[1,2]}', '[x]', '2026-01-12T00:00:00+00:00');
INSERT INTO exchangeRateHistory (id, targetCurrency, rate, effectiveDate, createdAt)
  VALUES ('rate-1', 'SYP', 13000.5, '2026-01-01', '2026-01-01T00:00:00+00:00');
INSERT INTO users (id, name, pin_hash, role, createdAt, updatedAt)
  VALUES ('user-2', 'موظف', 'ab', 'reception', '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00');
INSERT INTO application_settings (key, value, updated_at) VALUES ('company_name', 'شركة حلب', '2026-01-01 00:00:00');
)SQL");
}

}  // namespace zelvora::testing_support
