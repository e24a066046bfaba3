// The same 17x17x17 table (or another grid whose last node stands for 256,
// such as 3x3x3) evaluated by LittleCMS 2, as an independent judge of the
// interpolation. The table's nodes sit at input levels 256 n / (grid - 1),
// LittleCMS spreads its nodes evenly over 0 to 255, so a linear input curve
// v -> v * 255 / 256 lines the two grids up.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace tvra::test {

class LcmsTableTransform {
public:
    // `table`: grid^3 nodes of `channels` bytes (1, 3 or 4), outer axis red.
    LcmsTableTransform(const uint8_t* table, int channels, bool optimised, int grid = 17) {
        const cmsColorSpaceSignature output =
            channels == 4 ? cmsSigCmykData : channels == 1 ? cmsSigGrayData : cmsSigRgbData;
        context_ = cmsCreateContext(nullptr, nullptr);
        cmsHPROFILE link = cmsCreateProfilePlaceholder(context_);
        cmsSetProfileVersion(link, 4.3);
        cmsSetDeviceClass(link, cmsSigLinkClass);
        cmsSetColorSpace(link, cmsSigRgbData);
        cmsSetPCS(link, output);
        cmsPipeline* pipeline = cmsPipelineAlloc(context_, 3, channels);

        std::vector<cmsUInt16Number> ramp(256);
        for (int i = 0; i < 256; ++i) ramp[i] = static_cast<cmsUInt16Number>((i * 257 * 255 + 128) / 256);
        cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(context_, 256, ramp.data());
        cmsToneCurve* curves[3] = {curve, curve, curve};
        cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(context_, 3, curves));
        cmsFreeToneCurve(curve);

        std::vector<cmsUInt16Number> nodes(static_cast<size_t>(grid * grid * grid * channels));
        for (size_t i = 0; i < nodes.size(); ++i) nodes[i] = static_cast<cmsUInt16Number>(table[i] * 257);
        cmsPipelineInsertStage(pipeline, cmsAT_END,
                               cmsStageAllocCLut16bit(context_, grid, 3, channels, nodes.data()));
        cmsWriteTag(link, cmsSigAToB0Tag, pipeline);
        cmsPipelineFree(pipeline);

        const cmsUInt32Number flags = optimised ? cmsFLAGS_GRIDPOINTS(17) : cmsFLAGS_NOOPTIMIZE;
        transform_ = cmsCreateTransformTHR(context_, link, TYPE_RGB_8, nullptr,
                                           channels == 4 ? TYPE_CMYK_8 : channels == 1 ? TYPE_GRAY_8 : TYPE_RGB_8,
                                           INTENT_PERCEPTUAL, flags);
        cmsCloseProfile(link);
    }
    ~LcmsTableTransform() {
        if (transform_ != nullptr) cmsDeleteTransform(transform_);
        cmsDeleteContext(context_);
    }
    LcmsTableTransform(const LcmsTableTransform&) = delete;

    bool Valid() const { return transform_ != nullptr; }
    void Run(const uint8_t* rgb, uint8_t* out, size_t pixels) const {
        cmsDoTransform(transform_, rgb, out, static_cast<cmsUInt32Number>(pixels));
    }

private:
    cmsContext context_ = nullptr;
    cmsHTRANSFORM transform_ = nullptr;
};

}  // namespace tvra::test
