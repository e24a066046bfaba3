// The entry functions of the services that the pipeline's slots hold. Each
// lives with its subsystem; the service manager installs them.
#pragma once

#include "interface/pipeline_types.h"

namespace tvra {

// Slot 1 and the unused positions of the auxiliary table: decline everything.
int32_t NullServiceProc(int32_t command, void* a, void* b, ServiceContext* context);
int32_t NullSubServiceProc(int32_t command, void* a, void* b, ServiceContext* context);

int32_t ColorConversionService(int32_t command, void* a, void* b, ServiceContext* context);
int32_t FineEdgeService(int32_t command, void* a, void* b, ServiceContext* context);
int32_t HalftoningService(int32_t command, void* a, void* b, ServiceContext* context);
int32_t PrintFormatService(int32_t command, void* a, void* b, ServiceContext* context);
int32_t GraphicColor2GrayService(int32_t command, void* a, void* b, ServiceContext* context);
int32_t UCSService(int32_t command, void* a, void* b, ServiceContext* context);

}  // namespace tvra
