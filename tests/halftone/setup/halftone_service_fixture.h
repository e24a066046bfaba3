// A halftoning service driven through its entry as the service manager
// drives it, with its tables coming from a MemoryTableSource.
#pragma once

#include <gtest/gtest.h>

#include "halftone/setup/halftoning_service.h"
#include "halftone/halftone_fixtures.h"
#include "interface/conversion_options.h"
#include "interface/service_entries.h"

namespace tvra::test {

class HalftoneServiceTest : public ::testing::Test {
protected:
    static inline MemoryTableSource* current = nullptr;

    static std::unique_ptr<HalftoneTableSource> OpenCurrent(const ServiceContext&) {
        if (current == nullptr) return nullptr;
        // The set-up owns what it opens: hand it a forwarding source.
        struct Forward final : HalftoneTableSource {
            std::vector<uint8_t> Fetch(uint32_t id, const uint8_t* key, int32_t keyLength,
                                       CtsUsageRecord* usage) override {
                return current->Fetch(id, key, keyLength, usage);
            }
        };
        return std::make_unique<Forward>();
    }

    void SetUp() override {
        current = &source;
        SetHalftoneTableSourceOpenerForTesting(&OpenCurrent);
    }
    void TearDown() override {
        if (context.slot != nullptr && slot.state != nullptr) Command(kCommandRelease);
        SetHalftoneTableSourceOpenerForTesting(nullptr);
        current = nullptr;
    }

    int32_t Command(int32_t command, void* a = nullptr, void* b = nullptr) {
        return HalftoningService(command, a, b, &context);
    }

    void Create(bool simd) {
        context.simd = simd ? 1 : 0;
        context.slot = &slot;
        context.stage = &stage;
        context.options = &options;
        ASSERT_EQ(Command(kCommandCreate), 1);
    }

    // A set-up for requested format R from pipeline input I.
    int32_t Initialize(int32_t requested, int32_t input) {
        stage = StageDescriptor{};
        stage.pipelineInput = input;
        stage.requestedFormat = requested;
        return Command(kCommandInitializeConversion);
    }

    CHalftoningService& Service() { return *static_cast<CHalftoningService*>(slot.state); }

    MemoryTableSource source;
    ServiceSlot slot;
    StageDescriptor stage;
    ConversionOptions options;
    ServiceContext context;
};

}  // namespace tvra::test
