/*
 * Turns parameter strings into calls on one CPDFFile, whose output goes to the filter through
 * ForwardFilterOutput. The page steps keep no state of their own: page numbers, offsets and
 * resolution live in the CPDFFile. PdfBeginDocument comes first, then for each page PdfBeginPage,
 * the JPEG bytes and PdfEndPage.
 */
#include "output/compress/pdf_document.h"

#include <cstring>
#include <new>

#include "output/compress/document_stream.h"
#include "output/image_writer_params.h"

namespace tvra {
namespace {

constexpr size_t kColourOptionBytes = 1024;
constexpr int32_t kDefaultDpi = 600;

}  // namespace

PdfDocument::PdfDocument(FilterAbstract* filter) : file(&ForwardFilterOutput, filter) {}

std::unique_ptr<PdfDocument> CreatePdfDocument(FilterAbstract* filter) {
    return std::unique_ptr<PdfDocument>(new (std::nothrow) PdfDocument(filter));
}

int32_t PdfBeginDocument(CPDFFile& file) {
    file.BeginDocument();
    return 1;
}

int32_t PdfBeginPage(const char* params, PdfDocument& document) {
    const int32_t imageWidth = ReadNumberParam(params, "N_SOURCEWIDTH", 0);
    const int32_t imageHeight = ReadNumberParam(params, "N_SOURCEHEIGHT", 0);
    const int32_t pageWidth = ReadNumberParam(params, "N_TARGETWIDTH", 0);
    const int32_t pageHeight = ReadNumberParam(params, "N_TARGETHEIGHT", 0);
    const int32_t xDpi = ReadNumberParam(params, "N_XDPI", kDefaultDpi);
    const int32_t yDpi = ReadNumberParam(params, "N_YDPI", kDefaultDpi);
    char option[kColourOptionBytes] = {};
    ReadTextParam(params, "ID_COLOROPTION", option, sizeof option);
    // A prefix test: "COL" passes after three characters, while "COLORX" fails on its sixth, where
    // the literal has ended.
    const bool colour = std::strncmp(option, "COLOR", std::strlen(option)) == 0;
    // Set before AddPage, which already writes the page size in points and the colour space from
    // these values.
    document.file.SetPageFormat(colour ? PdfImageKind::ColourJpeg : PdfImageKind::GrayJpeg, xDpi, yDpi);
    document.file.AddPage(imageWidth, imageHeight, pageWidth, pageHeight);
    return 1;
}

int32_t PdfEndPage(PdfDocument& document, const char* params) {
    // The resolution is not read again: the one set in PdfBeginPage also scales the contents
    // written here.
    document.file.FinishPage(ReadNumberParam(params, "N_JPEGLENGTH", 0),
                             ReadNumberParam(params, "N_SOURCEWIDTH", 0),
                             ReadNumberParam(params, "N_SOURCEHEIGHT", 0),
                             ReadNumberParam(params, "N_TARGETWIDTH", 0),
                             ReadNumberParam(params, "N_TARGETHEIGHT", 0));
    return 1;
}

}  // namespace tvra
