// The PDF writer as the PDF filter drives it: a document record that owns
// one CPDFFile writing through the filter's output, and the page steps that
// take their settings from KEY=VALUE parameter strings.
#pragma once

#include <memory>

#include "output/compress/pdf_file.h"

namespace tvra {

class FilterAbstract;

struct PdfDocument {
    explicit PdfDocument(FilterAbstract* filter);
    CPDFFile file;
};

// A document writing through the filter's output; null when it cannot be
// allocated.
std::unique_ptr<PdfDocument> CreatePdfDocument(FilterAbstract* filter);

// Writes the header; 1.
int32_t PdfBeginDocument(CPDFFile& file);

// Begins a page from "N_SOURCEWIDTH", "N_SOURCEHEIGHT" (the image),
// "N_TARGETWIDTH", "N_TARGETHEIGHT" (the page; 0 by default), "N_XDPI",
// "N_YDPI" (600 by default) and "ID_COLOROPTION" (a colour image unless its
// value, compared over its own length, is not the start of "COLOR"); 1.
int32_t PdfBeginPage(const char* params, PdfDocument& document);

// Ends the page from "N_JPEGLENGTH" and the four sizes; 1.
int32_t PdfEndPage(PdfDocument& document, const char* params);

}  // namespace tvra
