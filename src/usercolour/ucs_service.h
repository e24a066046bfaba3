// The user-colour-table service's dispatch: runs the handle's operation on
// the driver's request `a` and result record `b`.
#pragma once

#include "interface/pipeline_types.h"

namespace tvra {

int32_t DispatchUCSOperation(void* a, void* b, ServiceContext* context);

}  // namespace tvra
