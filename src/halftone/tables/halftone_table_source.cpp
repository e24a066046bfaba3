/*
 * Opens the set-up's table source through a replaceable function pointer, shared by the whole
 * process.
 */
#include "halftone/tables/halftone_table_source.h"

#include "interface/pipeline_types.h"

namespace tvra {
namespace {

std::unique_ptr<HalftoneTableSource> OpenCtsFile(const ServiceContext& context) {
    return OpenCtsTables(context.ctsPath, context.ucsPath, context.options);
}

HalftoneTableSourceOpener g_opener = &OpenCtsFile;

}  // namespace

std::unique_ptr<HalftoneTableSource> OpenHalftoneTableSource(const ServiceContext& context) {
    return g_opener(context);
}

void SetHalftoneTableSourceOpenerForTesting(HalftoneTableSourceOpener opener) {
    // Null selects the file opener, so g_opener is never null and is called unchecked.
    g_opener = opener != nullptr ? opener : &OpenCtsFile;
}

}  // namespace tvra
