// PoDoFo documents read from and written to memory, with its errors turned into ours.
#pragma once

#include "PdfSign.h"

#include <podofo/podofo.h>

#include <string>

namespace pdfsign::podofo {

// Loads pdf into document; kept for an incremental update when forUpdate. Throws Error when pdf
// is not a PDF document PoDoFo can read.
void load(PoDoFo::PdfMemDocument &document, const std::string &pdf, bool forUpdate);

// The document written whole.
std::string written(PoDoFo::PdfMemDocument &document);

// Runs work, turning a PoDoFo error into Error("what: PoDoFo's message").
template <class Work> auto guarded(const char *what, Work work) -> decltype(work())
{
    try {
        return work();
    } catch (const PoDoFo::PdfError &error) {
        throw Error(std::string(what) + ": " + PoDoFo::PdfError::ErrorMessage(error.GetError()));
    }
}

PoDoFo::PdfString text(const std::string &utf8);
// The text of a string or hex-string entry of dictionary; empty when there is none.
std::string textEntry(const PoDoFo::PdfDictionary &dictionary, const char *key);

} // namespace pdfsign::podofo
