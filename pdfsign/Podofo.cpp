/*
 * Loads and writes PoDoFo documents in memory, with PoDoFo's errors passing through guarded(), and
 * converts text between UTF-8 and PDF strings.
 */
#include "Podofo.h"

namespace pdfsign::podofo {

using namespace PoDoFo;

void load(PdfMemDocument &document, const std::string &pdf, bool forUpdate)
{
    // PoDoFo would print its own account of every error it raises on stderr.
    PdfError::EnableDebug(false);
    // Both switches are static, so they hold for the whole process and not just this document.
    PdfError::EnableLogging(false);
    guarded("not a PDF document PoDoFo can read",
            [&] { document.LoadFromBuffer(pdf.data(), static_cast<long>(pdf.size()), forUpdate); });
}

std::string written(PdfMemDocument &document)
{
    return guarded("the document could not be written", [&] {
        PdfRefCountedBuffer buffer;
        PdfOutputDevice device(&buffer);
        document.Write(&device);
        return std::string(buffer.GetBuffer(), device.GetLength());
    });
}

PdfString text(const std::string &utf8)
{
    // The cast selects the constructor that reads UTF-8; text after an embedded zero is dropped.
    return PdfString(reinterpret_cast<const pdf_utf8 *>(utf8.c_str()));
}

std::string textEntry(const PdfDictionary &dictionary, const char *key)
{
    const PdfObject *entry = dictionary.GetKey(PdfName(key));
    // An entry of another type counts as missing, as GetString would raise an error on it.
    return entry && entry->IsString() ? entry->GetString().GetStringUtf8() : std::string();
}

} // namespace pdfsign::podofo
