/*
 * Lends a dither object raw pointers into the table buffers, which must stay in place while it is
 * used.
 */
#include "halftone/setup/dither_objects.h"

#include "halftone/tables/iem_tables.h"

namespace tvra {

void CIEMService::PointTo(const IemTables& tables) {
    iemTable1 = tables.table1.data();
    iemTable2 = tables.table2.data();
    iemTable3 = tables.table3.data();
    iemTable4 = tables.table4.data();
    iemParams = tables.params.data();
}

}  // namespace tvra
