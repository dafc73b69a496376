// The hash chain of a card's rows: each row carries the SHA-256 of its content, and the
// content includes the hash of the row before it, so a row changed, inserted or removed
// behind the programs' back breaks the chain where it happened.
#pragma once

#include "Row.h"

#include <string>
#include <vector>

namespace records {

// The bytes a row's hash is taken over. A first line "kordel-records-row 1", then one line
// per field in this order: station, device, base, sequence, event, step, kind, time, writer
// station, writer, record, as-found, as-left, certificate, previous. Each line is the field's
// name, a space, then "-" for a field the row does not have, else the value's length in bytes,
// a colon and the value's bytes; then "\n". Device and base are uppercase hexadecimal ("48F0",
// "E800"), sequence and event decimal, previous the lowercase hexadecimal hash or "-".
std::string canonicalContent(const Row &row);
// One line of canonical content: the name, a space, "-" for nothing, else the value's length
// in bytes, a colon and its bytes; then "\n". The register's chain (RegisterChain.h) writes its
// content the same way.
void addCanonicalField(std::string &content, const char *name, const std::optional<std::string> &value);
// SHA-256 of bytes, lowercase hexadecimal.
std::string sha256Text(const std::string &bytes);
// SHA-256 of canonicalContent, lowercase hexadecimal.
std::string rowHash(const Row &row);

// What audit found wrong with one row of a chain.
struct Finding {
    CardKey card; // of a register row: the card it belongs to, when it names one
    std::string table; // empty: a card's chain; else the register's table (RegisterChain.h)
    long sequence = 0;
    long event = 0;
    std::string what; // one line: "row 5 (event 2, settle) was changed: ..."
};

// Checks one card's rows, in the order of their sequence numbers: every row's hash against its
// content, its sequence against the one before, its previous hash against that row's hash, its
// event number against the events before it.
std::vector<Finding> auditChain(const std::vector<Row> &rows);

// "E800 (device 48F0) on bench-2"
std::string cardText(const CardKey &card);

} // namespace records
