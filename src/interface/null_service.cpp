/*
 * Both entries ignore their arguments and return 0, whatever the request.
 */
#include "interface/service_entries.h"

namespace tvra {

int32_t NullServiceProc(int32_t, void*, void*, ServiceContext*) { return 0; }
int32_t NullSubServiceProc(int32_t, void*, void*, ServiceContext*) { return 0; }

}  // namespace tvra
