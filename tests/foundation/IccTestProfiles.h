/*
 * Builds small ICC profiles in memory with Little CMS and hands them out as bytes, so tests need
 * no profile files. The RGB and grey ones are made from primaries, a white point and a gamma
 * curve. The two CMYK ones are tables: a sampler computes each grid node, one table going from ink
 * to Lab and one back. The first CMYK profile uses a simple ink formula with an exact inverse
 * inside sRGB, while the second models overlapping inks and solves for them numerically. Every
 * builder ends in savedProfileBytes(), which also closes the profile, and then frees its own
 * curves, pipelines and transforms.
 */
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
    // Takes over the handle: the profile is closed on success and on failure, so callers must not
    // use it afterwards. A null profile gives an empty array.
    QByteArray bytes;
    cmsUInt32Number size = 0;
    // With a null buffer the library just reports the size needed; the second call writes the
    // data.
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    // Header bytes 24-35: year, month, day, hour, minute, second, big-endian 16-bit each.
    static const unsigned char fixedDate[12] = {0x07, 0xE8, 0, 1, 0, 1, 0, 12, 0, 0, 0, 0};
    // An ICC header is 128 bytes long, so a shorter result, such as the empty one after a failure,
    // is left untouched.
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
    // Converts a colour temperature in kelvin into the xyY white point.
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {greenX, greenY, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    // One curve serves all three channels. The profile keeps its own copies, so it is freed once,
    // after the bytes are made.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const QByteArray bytes = savedProfileBytes(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// Adobe-RGB-like: a wider green, gamma 563/256.
inline QByteArray wideGamutProfileBytes()
{
    // 563/256 is 2.19921875, a value that ICC's 8.8 fixed-point gamma holds exactly.
    return rgbProfileBytes(0.21, 0.71, 563.0 / 256.0);
}

// sRGB primaries with a plain 2.2 gamma, as many display and print profiles have.
inline QByteArray gamma22ProfileBytes()
{
    // Differs from sRGB in the tone curve and not in the gamut.
    return rgbProfileBytes(0.30, 0.60, 2.2);
}

// A grey profile with D50 white and gamma 2.2.
inline QByteArray grayProfileBytes()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    // The D50 white point belongs to the library and is not freed here.
    const QByteArray bytes = savedProfileBytes(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
    cmsFreeToneCurve(gamma);
    return bytes;
}

// A simple press profile: CMYK taken as the inks' complement of sRGB, with full grey removal.
inline QByteArray cmykProfileBytes()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // These double formats take RGB from 0 to 1 and Lab in its usual units, so the samplers can
    // compute without integer steps.
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHTRANSFORM fromLab = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // Captures nothing, so that it converts to the plain function pointer the library wants; the
    // transform arrives through cargo instead. Returning TRUE lets the sampling go on to the next
    // node.
    const auto a2bSampler = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
        // Each ink removes its complement, and black scales all three channels. With c = 0.5 and k
        // = 0.2, red is 0.5 * 0.8 = 0.4.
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
        // Grid nodes of Lab can lie outside sRGB and give values below 0 or above 1, so they are
        // clamped before becoming ink.
        for (int i = 0; i < 3; ++i)
            cmy[i] = 1 - std::clamp(rgb[i], 0.0, 1.0);
        // The share common to all three inks moves into black. RGB 0.4, 0.8, 0.8 gives CMY 0.6,
        // 0.2, 0.2, so k = 0.2 and cyan = 0.4 / 0.8 = 0.5, which a2bSampler turns back into 0.4.
        // Pure black has k = 1 and would divide by zero, hence the test.
        const double k = std::min({cmy[0], cmy[1], cmy[2]});
        for (int i = 0; i < 3; ++i)
            out[i] = cmsUInt16Number(std::lround((k < 1 ? (cmy[i] - k) / (1 - k) : 0) * 65535));
        out[3] = cmsUInt16Number(std::lround(k * 65535));
        return TRUE;
    };
    // Builds curves, grid, curves; null curves mean identity. The stages belong to the pipeline
    // once inserted, so the caller frees the pipeline alone. Sampling happens in here, which means
    // the transform must stay open until this returns.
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
    // Set before any tag is written, because the library chooses a tag's stored type by the
    // profile version.
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // The node count is points to the power of inputs: 9^4 = 6561 here and 17^3 = 4913 for the way
    // back. One more point costs far more with four inputs than with three.
    cmsPipeline* a2b = table(4, 3, 9, a2bSampler, toLab);
    cmsPipeline* b2a = table(3, 4, 17, b2aSampler, fromLab);
    // cmsWriteTag() stores a copy, so one pipeline can go under several tags and still has to be
    // freed below. Tags 0 and 1 serve the perceptual and the relative colorimetric intent, which
    // thus give the same colours.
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

// A press-like CMYK profile: inks that absorb off their own band, dot gain and partial black
// generation (grey above a quarter goes into black), so a colour taken into it and back moves
// and a second conversion moves it again.
namespace press {
// Reflectance of each ink at full coverage in linear red, green and blue.
constexpr double kInk[4][3] = {{0.10, 0.55, 0.85}, {0.80, 0.14, 0.50}, {0.94, 0.86, 0.12}, {0.07, 0.07, 0.08}};

// Inks multiply: each lets through its own share of the light in a channel, starting from a paper
// white of 1. Cyan at 0.5 covers 1 - 0.5^1.35, about 0.61, so red falls to about 1 - 0.61 * 0.9 =
// 0.45. Full cyan and magenta together leave 0.10 * 0.80 = 0.08.
inline void reflectance(const double ink[4], double out[3])
{
    for (int ch = 0; ch < 3; ++ch) {
        double r = 1;
        for (int i = 0; i < 4; ++i) {
            const double v = std::clamp(ink[i], 0.0, 1.0);
            const double covered = 1 - std::pow(1 - v, 1.35); // dot gain
            r *= 1 - covered * (1 - kInk[i][ch]);
        }
        out[ch] = r;
    }
}

// Inverse of linear() between 0 and 1. Both clamp first, since a negative base with a fractional
// exponent gives NaN.
inline double encoded(double linear) { return std::pow(std::clamp(linear, 0.0, 1.0), 1 / 2.2); }
inline double linear(double encoded) { return std::pow(std::clamp(encoded, 0.0, 1.0), 2.2); }

// Cyan, magenta and yellow for `target` (linear reflectance) with black fixed: Gauss-Newton on
// the log reflectances, kept within 0 to 1.
inline void solve(const double target[3], double ink[4])
{
    // Logarithms turn the product of inks into a sum, which suits a linear solver better. The
    // floors keep log() away from zero; a black target becomes log(0.0001), about -9.2.
    double goal[3];
    for (int ch = 0; ch < 3; ++ch)
        goal[ch] = std::log(std::max(target[ch], 1e-4));
    // ink[0] to ink[2] hold the starting guess and are improved in place; ink[3] is read and left
    // as it is. There is no test for convergence, so the loop makes 30 passes unless the matrix
    // becomes singular.
    for (int iteration = 0; iteration < 30; ++iteration) {
        double now[3];
        reflectance(ink, now);
        double f[3], j[3][3];
        for (int ch = 0; ch < 3; ++ch)
            f[ch] = std::log(std::max(now[ch], 1e-6)) - goal[ch];
        for (int i = 0; i < 3; ++i) {
            double moved[4] = {ink[0], ink[1], ink[2], ink[3]};
            // Steps inwards from either end. reflectance() clamps coverage to 1, so a forward step
            // at full ink would change nothing and give a zero column. Dividing by the signed step
            // keeps the slope's sign right.
            const double step = moved[i] > 0.5 ? -1e-4 : 1e-4;
            moved[i] += step;
            double r[3];
            reflectance(moved, r);
            for (int ch = 0; ch < 3; ++ch)
                j[ch][i] = (std::log(std::max(r[ch], 1e-6)) - std::log(std::max(now[ch], 1e-6))) / step;
        }
        // Solve j * d = -f (Cramer's rule).
        const auto det3 = [](const double m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double d = det3(j);
        // A determinant this small means the inks no longer act independently; the values found so
        // far are kept.
        if (std::fabs(d) < 1e-12)
            break;
        for (int i = 0; i < 3; ++i) {
            // Column i is replaced by -f. Both f and j were taken at the start of the pass, so
            // updating ink[i] at once does not disturb the inks after it.
            double m[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m[r][c] = c == i ? -f[r] : j[r][c];
            ink[i] = std::clamp(ink[i] + det3(m) / d, 0.0, 1.0);
        }
    }
}
} // namespace press

inline QByteArray pressProfileBytes()
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHTRANSFORM fromLab = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const auto a2bSampler = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        const double ink[4] = {in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0, in[3] / 65535.0};
        double r[3];
        press::reflectance(ink, r);
        // The ink model yields linear light, while the sRGB transform expects encoded values.
        const double rgb[3] = {press::encoded(r[0]), press::encoded(r[1]), press::encoded(r[2])};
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
        // Black generation: the grey share beyond a quarter, most of it.
        const double grey = 1 - std::max({rgb[0], rgb[1], rgb[2]});
        // With a brightest channel of 0.4, grey is 0.6 and black is 0.35 / 0.75 * 0.9 = 0.42. Grey
        // up to 0.25 gives no black, and the darkest colour gets 0.9, never full black ink.
        double ink[4] = {0, 0, 0, std::clamp((grey - 0.25) / 0.75, 0.0, 1.0) * 0.9};
        double naive[3];
        for (int ch = 0; ch < 3; ++ch)
            naive[ch] = 1 - std::clamp(rgb[ch], 0.0, 1.0);
        // A starting guess for solve(): the plain complement less the black already laid down, for
        // example 0.6 - 0.42 = 0.18.
        for (int i = 0; i < 3; ++i)
            ink[i] = std::clamp(naive[i] - ink[3], 0.0, 1.0);
        const double target[3] = {press::linear(rgb[0]), press::linear(rgb[1]), press::linear(rgb[2])};
        // Black is fixed by now, so the solver fits the other three inks around it. Colours the
        // inks cannot reach end at the clamped limits or near them.
        press::solve(target, ink);
        for (int i = 0; i < 4; ++i)
            out[i] = cmsUInt16Number(std::lround(ink[i] * 65535));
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
    // 11^4 = 14641 nodes go through the ink model, and 17^3 = 4913 through the solver, which is
    // the slower part of building this profile.
    cmsPipeline* a2b = table(4, 3, 11, a2bSampler, toLab);
    cmsPipeline* b2a = table(3, 4, 17, b2aSampler, fromLab);
    // All three rendering intents get the same table, so the choice of intent does not select
    // different ink values.
    for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag})
        cmsWriteTag(profile, tag, a2b);
    for (cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag})
        cmsWriteTag(profile, tag, b2a);
    const QByteArray bytes = savedProfileBytes(profile);
    // The profile was closed while saving, but these are the originals of the stored copies and
    // are still owned here.
    cmsPipelineFree(a2b);
    cmsPipelineFree(b2a);
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(fromLab);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return bytes;
}

} // namespace lumora::testing
