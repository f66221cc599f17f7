/* Writes the sRGB ICC profile of the sample definition files (data/root/profile/sRGB.icc).
 *
 *   cc -o make-srgb-icc tools/srgb-icc/make-srgb-icc.c $(pkg-config --cflags --libs lcms2)
 *   ./make-srgb-icc data/root/profile/sRGB.icc
 *
 * The profile is lcms2's own sRGB (IEC 61966-2-1 primaries, D65 white, the sRGB tone curve). The
 * header date is fixed so that running the tool again gives the same bytes.
 */
#include <lcms2.h>

#include <stdio.h>
#include <stdlib.h>

static int setText(cmsHPROFILE profile, cmsTagSignature tag, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(NULL, 1);
    int ok = mlu && cmsMLUsetASCII(mlu, "en", "US", text) && cmsWriteTag(profile, tag, mlu);
    cmsMLUfree(mlu);
    return ok;
}

/* Header bytes 24 to 35: the creation date as six big-endian 16-bit numbers. */
static void fixDate(unsigned char* header)
{
    const unsigned short date[6] = {2024, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        header[24 + 2 * i] = (unsigned char)(date[i] >> 8);
        header[25 + 2 * i] = (unsigned char)(date[i] & 0xFF);
    }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make-srgb-icc OUTPUT.icc\n");
        return 2;
    }
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile || !setText(profile, cmsSigProfileDescriptionTag, "sRGB")
        || !setText(profile, cmsSigCopyrightTag, "No copyright, use freely")) {
        fprintf(stderr, "make-srgb-icc: lcms2 could not build the profile\n");
        return 1;
    }
    cmsUInt32Number size = 0;
    unsigned char* bytes = NULL;
    int ok = cmsSaveProfileToMem(profile, NULL, &size) && size >= 128 && (bytes = malloc(size)) != NULL
             && cmsSaveProfileToMem(profile, bytes, &size);
    cmsCloseProfile(profile);
    if (!ok) {
        fprintf(stderr, "make-srgb-icc: lcms2 could not write the profile\n");
        free(bytes);
        return 1;
    }
    fixDate(bytes);
    FILE* out = fopen(argv[1], "wb");
    ok = out && fwrite(bytes, 1, size, out) == size;
    if (out && fclose(out) != 0)
        ok = 0;
    free(bytes);
    if (!ok) {
        fprintf(stderr, "make-srgb-icc: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
