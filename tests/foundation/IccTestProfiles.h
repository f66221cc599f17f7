#pragma once

#include <QByteArray>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace lumora::testing {

// The profile written out, then closed; empty when it cannot be. The colour library stamps the
// moment of creation into the header; a fixed one there makes the same profile the same bytes
// whenever it is made.
inline QByteArray savedProfileBytes(cmsHPROFILE profile)
{
    QByteArray bytes;
    cmsUInt32Number size = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    // Header bytes 24-35: year, month, day, hour, minute, second, big-endian 16-bit each.
    static const unsigned char fixedDate[12] = {0x07, 0xE8, 0, 1, 0, 1, 0, 12, 0, 0, 0, 0};
    if (bytes.size() >= 128)
        std::copy(std::begin(fixedDate), std::end(fixedDate), bytes.begin() + 24);
    if (profile)
        cmsCloseProfile(profile);
    return bytes;
}

// An RGB matrix profile with D65 white, the given green primary and one gamma curve, as ICC bytes.
inline QByteArray rgbProfileBytes(double greenX, double greenY, double gamma)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {greenX, greenY, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const QByteArray bytes = savedProfileBytes(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// Adobe-RGB-like: a wider green, gamma 563/256.
inline QByteArray wideGamutProfileBytes()
{
    return rgbProfileBytes(0.21, 0.71, 563.0 / 256.0);
}

// sRGB primaries with a plain 2.2 gamma, as many display and print profiles have.
inline QByteArray gamma22ProfileBytes()
{
    return rgbProfileBytes(0.30, 0.60, 2.2);
}

// A grey profile with D50 white and gamma 2.2.
inline QByteArray grayProfileBytes()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    const QByteArray bytes = savedProfileBytes(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
    cmsFreeToneCurve(gamma);
    return bytes;
}

// A simple press profile: CMYK taken as the inks' complement of sRGB, with full grey removal.
inline QByteArray cmykProfileBytes()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHTRANSFORM fromLab = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const auto a2bSampler = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
        const double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
        cmsCIELab value;
        cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &value, 1);
        cmsFloat2LabEncoded(out, &value);
        return TRUE;
    };
    const auto b2aSampler = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        cmsCIELab value;
        cmsLabEncoded2Float(&value, in);
        double rgb[3];
        cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), &value, rgb, 1);
        double cmy[3];
        for (int i = 0; i < 3; ++i)
            cmy[i] = 1 - std::clamp(rgb[i], 0.0, 1.0);
        const double k = std::min({cmy[0], cmy[1], cmy[2]});
        for (int i = 0; i < 3; ++i)
            out[i] = cmsUInt16Number(std::lround((k < 1 ? (cmy[i] - k) / (1 - k) : 0) * 65535));
        out[3] = cmsUInt16Number(std::lround(k * 65535));
        return TRUE;
    };
    auto table = [](int inputs, int outputs, int points, cmsSAMPLER16 sampler, cmsHTRANSFORM transform) {
        cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, cmsUInt32Number(inputs), cmsUInt32Number(outputs));
        cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(points), cmsUInt32Number(inputs),
                                                cmsUInt32Number(outputs), nullptr);
        cmsStageSampleCLut16bit(clut, sampler, transform, 0);
        cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(inputs), nullptr));
        cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
        cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(outputs), nullptr));
        return pipeline;
    };
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline* a2b = table(4, 3, 9, a2bSampler, toLab);
    cmsPipeline* b2a = table(3, 4, 17, b2aSampler, fromLab);
    cmsWriteTag(profile, cmsSigAToB0Tag, a2b);
    cmsWriteTag(profile, cmsSigBToA0Tag, b2a);
    cmsWriteTag(profile, cmsSigAToB1Tag, a2b);
    cmsWriteTag(profile, cmsSigBToA1Tag, b2a);
    const QByteArray bytes = savedProfileBytes(profile);
    cmsPipelineFree(a2b);
    cmsPipelineFree(b2a);
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(fromLab);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return bytes;
}

} // namespace lumora::testing
