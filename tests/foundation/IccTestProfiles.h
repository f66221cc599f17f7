#pragma once

#include <QByteArray>

#include <lcms2.h>

namespace lumora::testing {

// An RGB matrix profile with D65 white, the given green primary and one gamma curve, as ICC bytes.
inline QByteArray rgbProfileBytes(double greenX, double greenY, double gamma)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {greenX, greenY, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    QByteArray bytes;
    cmsUInt32Number size = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    if (profile)
        cmsCloseProfile(profile);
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

} // namespace lumora::testing
