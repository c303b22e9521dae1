-- Benchmark data: 10,000 customers, 50,000 obligations, 50,000 payments,
-- with the mix of text, numbers, NULLs and Arabic a real file holds.
BEGIN;

WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 10000)
INSERT INTO customers (id, customerCode, customerType, name, companyName, contactPerson, mobile, whatsappNumber,
                       email, secondaryPhone, country, city, address, website, facebook, instagram,
                       preferredContactChannel, customerSource, status, notes, additionalDescription,
                       createdAt, updatedAt, archivedAt)
SELECT 'cust-' || (1700000000000 + n),
       printf('C-%05d', n),
       CASE n % 3 WHEN 0 THEN 'company' ELSE 'individual' END,
       'عميل رقم ' || n,
       CASE WHEN n % 3 = 0 THEN 'شركة النور للتجارة ' || n END,
       CASE WHEN n % 3 = 0 THEN 'أحمد ' || n END,
       printf('+9639%08d', n),
       CASE WHEN n % 2 = 0 THEN printf('+9639%08d', n) END,
       CASE WHEN n % 4 = 0 THEN 'customer' || n || '@example.com' END,
       NULL,
       'سوريا',
       CASE n % 4 WHEN 0 THEN 'دمشق' WHEN 1 THEN 'حلب' WHEN 2 THEN 'حمص' ELSE 'اللاذقية' END,
       'شارع ' || (n % 97) || '، بناء ' || (n % 13),
       CASE WHEN n % 10 = 0 THEN 'https://example.com/' || n END,
       NULL,
       NULL,
       CASE n % 3 WHEN 0 THEN 'whatsapp' WHEN 1 THEN 'phone' ELSE 'email' END,
       CASE n % 5 WHEN 0 THEN 'referral' WHEN 1 THEN 'social' ELSE NULL END,
       CASE WHEN n % 20 = 0 THEN 'archived' ELSE 'active' END,
       CASE WHEN n % 7 = 0 THEN 'ملاحظة "مهمة" عن العميل' || char(10) || 'سطر ثان' END,
       NULL,
       strftime('%Y-%m-%dT%H:%M:%fZ', '2024-01-01', '+' || n || ' minutes'),
       strftime('%Y-%m-%dT%H:%M:%fZ', '2024-06-01', '+' || n || ' minutes'),
       CASE WHEN n % 20 = 0 THEN '2024-07-01T10:00:00.000Z' END
FROM seq;

WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 50000)
INSERT INTO financialObligations (id, customerId, customerServiceId, serviceCycleId, type, description, amountMinor,
                                  currencyCode, issueDate, dueDate, status, notes, createdAt, updatedAt, exchangeRate)
SELECT 'obl-' || (1700000000000 + n),
       'cust-' || (1700000000000 + (n % 10000) + 1),
       CASE WHEN n % 2 = 0 THEN 'cs-' || n END,
       CASE WHEN n % 4 = 0 THEN 'cyc-' || n END,
       CASE n % 3 WHEN 0 THEN 'subscription' WHEN 1 THEN 'service' ELSE 'manual' END,
       'فاتورة خدمة رقم ' || n,
       (n * 7919) % 500000 + 1000,
       CASE WHEN n % 3 = 0 THEN 'SYP' ELSE 'USD' END,
       date('2024-01-01', '+' || (n % 365) || ' days'),
       date('2024-02-01', '+' || (n % 365) || ' days'),
       CASE n % 4 WHEN 0 THEN 'paid' WHEN 1 THEN 'partial' ELSE 'pending' END,
       CASE WHEN n % 9 = 0 THEN 'دفعة مقدمة' END,
       strftime('%Y-%m-%dT%H:%M:%fZ', '2024-01-01', '+' || n || ' minutes'),
       strftime('%Y-%m-%dT%H:%M:%fZ', '2024-03-01', '+' || n || ' minutes'),
       CASE WHEN n % 3 = 0 THEN 13000.0 ELSE 1.0 END
FROM seq;

WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 50000)
INSERT INTO paymentsReceived (id, customerId, paymentDate, amountMinor, currencyCode, paymentMethod, referenceNumber,
                              notes, createdAt, exchangeRate)
SELECT 'pay-' || (1700000000000 + n),
       'cust-' || (1700000000000 + (n % 10000) + 1),
       date('2024-01-15', '+' || (n % 365) || ' days'),
       (n * 104729) % 300000 + 500,
       CASE WHEN n % 3 = 0 THEN 'SYP' ELSE 'USD' END,
       CASE n % 3 WHEN 0 THEN 'cash' WHEN 1 THEN 'bank_transfer' ELSE 'other' END,
       CASE WHEN n % 2 = 0 THEN printf('REF-%06d', n) END,
       CASE WHEN n % 11 = 0 THEN 'تحويل عبر المصرف' END,
       strftime('%Y-%m-%dT%H:%M:%fZ', '2024-01-15', '+' || n || ' minutes'),
       CASE WHEN n % 3 = 0 THEN 13000.0 ELSE 1.0 END
FROM seq;

COMMIT;
