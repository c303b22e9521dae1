import { describe, expect, it } from 'vitest';
import { buildImportCandidates, parseCsvContacts } from './index';

describe('CSV as it is written', () => {
  it.each([
    ['a quoted name holding the separator', '"Khalil, Ahmad",0944123456', [{ name: 'Khalil, Ahmad', mobile: '0944123456' }]],
    ['doubled quotes inside a quoted cell', '"Abu ""Sami"" Haddad",0944123456', [{ name: 'Abu "Sami" Haddad', mobile: '0944123456' }]],
    [
      'a quoted note with line breaks stays in its row',
      'Name,Phone,Notes\r\nSara,0933111222,"call after 5,\r\nNour, 0955000000\r\nis her sister"\r\nAli,0944123456,\r\n',
      [
        { name: 'Sara', mobile: '0933111222' },
        { name: 'Ali', mobile: '0944123456' },
      ],
    ],
    ['semicolons, with a quoted semicolon', 'الاسم;الموبايل\n"علي; الحلبي";0944123456', [{ name: 'علي; الحلبي', mobile: '0944123456' }]],
    ['a semicolon inside quotes on the first line does not choose the separator', '"Ali; Sons",0944123456\nSara,0933111222', [
      { name: 'Ali; Sons', mobile: '0944123456' },
      { name: 'Sara', mobile: '0933111222' },
    ]],
    ['TABs, quoted', 'name\tphone\n"Ali\tHassan"\t"0944 123 456"', [{ name: 'Ali\tHassan', mobile: '0944 123 456' }]],
    ['blanks around a quoted cell', '  "Ali"  , "0944123456" ', [{ name: 'Ali', mobile: '0944123456' }]],
    ['a quote that never closes is an ordinary character', 'Ali "the tall,0944123456\nSara,0933111222', [
      { name: 'Ali "the tall', mobile: '0944123456' },
      { name: 'Sara', mobile: '0933111222' },
    ]],
    ['a quote inside an unquoted cell is kept', 'Ali 5\'11",0944123456', [{ name: 'Ali 5\'11"', mobile: '0944123456' }]],
  ])('%s', (_what, text, contacts) => {
    expect(parseCsvContacts(text)).toEqual(contacts);
  });

  it('offers no invented contact from a note that holds a name and a number', () => {
    const text = 'Name,Phone,Notes\nSara,0933111222,"old number:\nNour, 0955000000"\n';
    expect(buildImportCandidates(parseCsvContacts(text), []).map((c) => [c.name, c.selected])).toEqual([['Sara', true]]);
  });
});

describe('the columns of address-book exports', () => {
  it.each([
    [
      'first, middle and last name columns; phonetic and label columns are never values',
      'First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Last Name,Nickname,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Address 1 - City\n' +
        'Ahmad,Said,Khalil,,,Abu Said,Home,ahmad@x.sy,Work,011 2233445,Mobile,0944123456,Homs\n' +
        'Lina,,Haddad,,,,,,Mobile,+963 933 111 222,,,\n',
      [
        { name: 'Ahmad Said Khalil', mobile: '0944123456', email: 'ahmad@x.sy', city: 'Homs' },
        { name: 'Lina Haddad', mobile: '+963 933 111 222' },
      ],
    ],
    [
      'a full name column before its parts; type columns mark the mobile; several values in one cell',
      'Name,Given Name,Additional Name,Family Name,Yomi Name,Given Name Yomi,Name Prefix,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value\n' +
        'Omar Kassem,Omar,,Kassem,,,,* Home,omar@x.sy ::: o@y.sy,Home,011 5556677,Mobile,0955 666 777\n' +
        ',Rami,,Aziz,,,,,,Work,0944 000 111 ::: 011 2223334,,\n',
      [
        { name: 'Omar Kassem', mobile: '0955 666 777', email: 'omar@x.sy' },
        { name: 'Rami Aziz', mobile: '0944 000 111' },
      ],
    ],
    [
      "a mail program's export: the mobile column before the assistant's, the company when there is no name",
      "Title,First Name,Middle Name,Last Name,Suffix,Company,Department,Job Title,Business City,Home City,Assistant's Phone,Business Fax,Business Phone,Home Phone,Mobile Phone,Primary Phone,E-mail Address,E-mail Type,E-mail Display Name\n" +
        'Dr.,Samer,,Halabi,,Zain,Sales,Manager,Damascus,Aleppo,0944999888,011 1112223,011 4445556,,0933222111,,samer@zain.sy,SMTP,Samer Halabi (samer@zain.sy)\n' +
        ',,,,,Nour Trading,,,,,,,,,,0944777666,,,\n' +
        ',Hala,,,,,,,,,0944555444,,,,,,,,\n',
      [
        { name: 'Samer Halabi', mobile: '0933222111', email: 'samer@zain.sy', city: 'Damascus' },
        { name: 'Nour Trading', mobile: '0944777666' },
        { name: 'Hala', mobile: '0944555444' },
      ],
    ],
    [
      'a plain name and phone header keeps the first phone column',
      'name,phone,email,city\nAli,0911111111,a@x.co,Hama\n',
      [{ name: 'Ali', mobile: '0911111111', email: 'a@x.co', city: 'Hama' }],
    ],
    [
      'an Arabic header prefers the column marked mobile',
      'الاسم,هاتف العمل,الموبايل,المدينة\nعلي,011 2233445,٠٩٤٤١٢٣٤٥٦,حمص\n',
      [{ name: 'علي', mobile: '٠٩٤٤١٢٣٤٥٦', city: 'حمص' }],
    ],
    [
      'an unmarked landline column before a valid one gives the valid one',
      'Name,Home Phone,Other Phone\nAli,011 2233445,0944123456\nSara,011 2233446,\n',
      [
        { name: 'Ali', mobile: '0944123456' },
        { name: 'Sara', mobile: '011 2233446' },
      ],
    ],
  ])('%s', (_what, text, contacts) => {
    expect(parseCsvContacts(text)).toEqual(contacts);
  });
});
