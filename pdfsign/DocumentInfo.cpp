// The document information dictionary, where a program puts what it needs found again without
// reading the pages.
#include "Podofo.h"

namespace pdfsign {

using namespace PoDoFo;

std::map<std::string, std::string> documentInfo(const std::string &pdf)
{
    PdfMemDocument document;
    podofo::load(document, pdf, false);
    std::map<std::string, std::string> entries;
    if (!document.GetInfo())
        return entries;
    for (const auto &[key, value] : document.GetInfo()->GetObject()->GetDictionary().GetKeys())
        if (value->IsString())
            entries[key.GetName()] = value->GetString().GetStringUtf8();
    return entries;
}

std::string withDocumentInfo(const std::string &pdf, const std::map<std::string, std::string> &entries)
{
    PdfMemDocument document;
    podofo::load(document, pdf, false);
    PdfDictionary &info = document.GetInfo()->GetObject()->GetDictionary();
    for (const auto &[key, value] : entries)
        info.AddKey(PdfName(key), podofo::text(value));
    // Written whole: PoDoFo's incremental update that adds no object states a /Size too small.
    return podofo::written(document);
}

} // namespace pdfsign
