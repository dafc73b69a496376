// The register's rows chained as a card's rows are (Chain.h): every row the programs append to
// a table of the register (the cards, their tags, intervals and slots, the verdicts, the folders
// imported, the stations' imports and renames, the schema's versions, the signatories, the
// approvals and the lab's settings) gets an entry in register_chain with the SHA-256 of the
// row's content, and each entry carries the hash of the one before it. audit reads both back and
// names each row changed, inserted or removed behind the programs' back.
#pragma once

#include "Chain.h"

#include <QVariant>

#include <string>
#include <utility>
#include <vector>

namespace records {

class Connection;

// A table of the register: its name, the columns that identify a row, then its other columns,
// in the order its content is hashed. Chaining another table is one entry in registerTables().
struct RegisterTable {
    const char *name;
    std::vector<const char *> key;
    std::vector<const char *> columns;
    bool stationsAppend = true; // false: on PostgreSQL only the store's owner appends its rows
};
const std::vector<RegisterTable> &registerTables();

// The bytes a register row's hash is taken over: a first line "kordel-register-row 1", then the
// table's name ("table") and each column, key first, as the lines of canonicalContent (Chain.h);
// a column's value is its text as the database gives it (integers in decimal), "-" for NULL.
// An entry's hash is taken over "kordel-register-entry 1" and its sequence, table, key (the
// key's values as a JSON array of strings), row (the row's hash) and previous (the entry
// before's hash, "-" for the first).

// Keeps every other writer of the register waiting until the caller's writing transaction ends
// (PostgreSQL; an SQLite writer holds the whole file already). A transaction that appends to a
// card's chain and to the register takes it before its first row, so that no two writers can
// wait for each other.
void lockRegister(Connection &connection);

using ColumnValues = std::vector<std::pair<const char *, QVariant>>;
// Appends a row to table with values for the columns named (a generated key left out) and, in
// a store whose register is chained, its entry; inside the caller's writing transaction.
// unlessPresent: a row that would repeat a unique key is not added. Returns whether it was.
bool appendRegisterRow(Connection &connection, const char *table, const ColumnValues &values, bool unlessPresent = false);
// The same in a writing transaction of its own.
void appendOneRegisterRow(Connection &connection, const char *table, const ColumnValues &values);

// Chains every row of the register's tables, table by table in the order of their keys: once,
// when the chain is made in a store that has rows already. Returns how many rows it chained.
long chainExistingRows(Connection &connection);

// What audit finds in the register: rows changed, inserted or removed, entries of the chain
// changed, inserted or removed, and verdicts that are not what their records say.
std::vector<Finding> auditRegister(Connection &connection);

} // namespace records
